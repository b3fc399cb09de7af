#pragma once
// For a benchmark that brings its own fleet: started as root, it starts the
// fleet, runs its own program again inside it as the fleet's client, and
// stops the fleet again, also when interrupted (the signal is passed on and
// the clean-up follows). Header-only, so that any program can include it.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tslssh {

inline volatile sig_atomic_t gFleetRunChild = 0;

inline std::string OwnProgramPath()
{
    char path[4096];
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

// Script is fleet.sh, State the fleet's folder, Extra the number of extra
// servers; the exit status of the run inside the fleet, 1 when it failed.
inline int RunInOwnFleet(const std::string& Script, const std::string& State, int Extra,
                         const std::vector<std::string>& Arguments)
{
    const std::string stop = Script + " stop '" + State + "'";
    const std::string start =
        Script + " start '" + State + "' " + std::to_string(Extra) + " >/dev/null";
    if (std::system(start.c_str()) != 0) {
        std::fprintf(stderr, "the fleet did not start\n");
        std::system(stop.c_str());
        return 1;
    }
    struct sigaction forward {};
    forward.sa_handler = [](int Signal) {
        if (gFleetRunChild > 0)
            ::kill(gFleetRunChild, Signal);
    };
    sigemptyset(&forward.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::sigaction(s, &forward, nullptr);
    int status = 1 << 8;
    const std::string self = OwnProgramPath();
    std::vector<const char*> argv{Script.c_str(), "run", State.c_str(), "--", self.c_str()};
    for (const std::string& argument : Arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        ::execv(Script.c_str(), const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    if (child > 0) {
        gFleetRunChild = child;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        gFleetRunChild = 0;
    }
    std::fflush(stdout);
    if (std::system(stop.c_str()) != 0)
        std::fprintf(stderr, "stopping the fleet failed: %s\n", State.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace tslssh
