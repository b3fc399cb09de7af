#pragma once
// What the fleet benchmarks share: started as root, a benchmark brings up a
// fleet of its own, runs itself inside it as the fleet's client and removes
// the fleet again; and medians of timed steps. Header-only.

#include "Fleet.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tslbench {

inline std::string ProgramPath()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

inline double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    size_t n = Values.size();
    return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

template <typename TStep>
double TimeMs(TStep Step)
{
    const auto start = std::chrono::steady_clock::now();
    Step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Starts the fleet Script at State, runs this program with its arguments in
// it as the client, stops the fleet: the program's exit code.
inline int RunInOwnFleet(const std::string& Script, const std::string& State, int argc, char** argv)
{
    if (std::system((Script + " start '" + State + "' >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "the fleet did not start\n");
        return 1;
    }
    std::string command = Script + " run '" + State + "' -- '" + ProgramPath() + "'";
    for (int i = 1; i < argc; ++i)
        command += std::string(" '") + argv[i] + "'";
    const int status = std::system(command.c_str());
    std::system((Script + " stop '" + State + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// The benchmark's main: inside a fleet, Measure(rounds, fleet) with the
// rounds of the first argument (DefaultRounds without one); as root, the
// same in a fleet of its own at State.
template <typename TMeasure>
int FleetBenchMain(int argc, char** argv, int DefaultRounds, const std::string& Script,
                   const std::string& State, TMeasure Measure)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRounds;
    tslssh::TFleet fleet;
    if (fleet.Load())
        return Measure(rounds, fleet);
    if (::getuid() != 0) {
        std::fprintf(stderr, "run as root (it starts a test fleet), or inside one\n");
        return 1;
    }
    return RunInOwnFleet(Script, State, argc, argv);
}

} // namespace tslbench
