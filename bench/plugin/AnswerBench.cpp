// "LIST" of a remote server through the ssh provider, from the answer on
// the wire to the listing text: reading, parsing, the user of each process
// and the rows. A stand-in ssh prints a prepared answer, so only our side is
// timed (its one process start included). Also a hostile answer: one long
// user name shared by every process, with the listing's size and the peak
// memory it cost.
//
//   bench_plugin_answer [rounds]

#include "ActionRequest.h"
#include "Utf.h"
#include "sshlink/SshCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double CpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    size_t n = Values.size();
    return n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

// A snapshot of Processes processes in Sessions sessions, each session's
// processes adjacent as /proc lists them; every user name is UserName plus
// the session's number.
std::string Answer(size_t Processes, size_t Sessions, const std::string& UserName)
{
    std::string text = "TSL1\nS 0\t\n";
    for (size_t s = 1; s <= Sessions; ++s)
        text += "S " + std::to_string(s) + "\t" + UserName + std::to_string(s) + "\n";
    for (size_t p = 0; p < Processes; ++p)
        text += "P " + std::to_string(p + 100) + "\t" +
                std::to_string(p * Sessions / Processes + 1) + "\tbash\n";
    return text + "E\n";
}

struct TRun {
    double WallMs = 0;
    double CpuMs = 0;
    size_t Rows = 0;
    size_t Bytes = 0;
};

TRun List(const std::string& Folder, const std::string& Text)
{
    std::ofstream(Folder + "/answer", std::ios::binary) << Text;
    vantor::TActionRequest request("SRVBENCH", ts::DefaultProvider());
    const char* output = nullptr;
    const double cpu = CpuSeconds();
    const auto start = TClock::now();
    request.Execute(u"LIST", output);
    TRun run;
    run.WallMs = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    run.CpuMs = (CpuSeconds() - cpu) * 1000;
    std::string listing(output);
    run.Bytes = listing.size();
    run.Rows = static_cast<size_t>(std::count(listing.begin(), listing.end(), '\n')) - 1;
    if (listing.find("ERROR:") != std::string::npos)
        std::printf("  answer: %s\n", listing.substr(listing.find("ERROR:")).c_str());
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    char pattern[] = "/tmp/tessaline-answer-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string folder = pattern;
    {
        std::ofstream ssh(folder + "/ssh");
        ssh << "#!/bin/sh\nexec cat '" << folder << "/answer'\n";
    }
    ::chmod((folder + "/ssh").c_str(), 0755);
    ::mkdir((folder + "/run").c_str(), 0700);
    // No master of ours: every call goes to the stand-in.
    ::setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
    sshlink::OverrideSshProgram(folder + "/ssh");

    std::printf("processes  sessions   rows   median wall ms  median cpu ms\n");
    for (size_t processes : {10000u, 20000u, 40000u}) {
        const size_t sessions = processes / 4;
        const std::string text = Answer(processes, sessions, "user");
        std::vector<double> wall, cpu;
        size_t rows = 0;
        for (int r = 0; r < rounds; ++r) {
            TRun run = List(folder, text);
            wall.push_back(run.WallMs);
            cpu.push_back(run.CpuMs);
            rows = run.Rows;
        }
        std::printf("%9zu  %8zu  %6zu  %14.1f  %13.1f\n", processes, sessions, rows, Median(wall),
                    Median(cpu));
    }

    // One session whose 20 KB user name every process would repeat.
    const std::string text = Answer(20000, 1, std::string(20000, 'u'));
    TRun run = List(folder, text);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("hostile: %zu bytes sent, %zu rows, listing %zu bytes, %.1f ms, peak RSS %ld MB\n",
                text.size(), run.Rows, run.Bytes, run.WallMs, usage.ru_maxrss / 1024);
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
