// "LIST" of a remote server through the ssh provider, from the answer on
// the wire to the listing text: reading, parsing, the user of each process
// and the rows. A stand-in ssh prints a prepared answer, so only our side is
// timed (its one process start included). Also hostile answers: one long
// user name shared by every process, with the listing's size and the peak
// memory it cost; and answers just under the answer cap (64 MB) in several
// shapes, each listed by a fresh process of this program that prints how
// far its peak memory grew (VmHWM, reset first) before the listing failed.
// The goal: at most twice the cap.
//
//   bench_plugin_answer [rounds]

#include "ActionRequest.h"
#include "Utf.h"
#include "sshlink/NonBlockingIo.h"
#include "sshlink/SshCommand.h"
#include "ts/NameLimit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const char* Key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(Key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::atol(line.c_str() + prefix.size());
    return -1;
}

// The stand-in ssh of Folder prints its file "answer"; no master of ours,
// so every call goes to it.
void UseStandIn(const std::string& Folder)
{
    ::setenv("XDG_RUNTIME_DIR", (Folder + "/run").c_str(), 1);
    sshlink::OverrideSshProgram(Folder + "/ssh");
}

// A hostile answer just under the cap, written to File: Header, then Line(i)
// for i = 0, 1, ... as long as the answer stays below the cap, then Tail.
template <typename TLine>
size_t WriteHostile(const std::string& File, const std::string& Header, TLine Line,
                    const std::string& Tail)
{
    std::ofstream out(File, std::ios::binary);
    size_t size = Header.size();
    out << Header;
    for (size_t i = 0;; ++i) {
        const std::string line = Line(i);
        if (size + line.size() + Tail.size() >= sshlink::kMaxAnswerBytes)
            break;
        out << line;
        size += line.size();
    }
    out << Tail;
    return size + Tail.size();
}

// In the fresh process: one listing of the answer in Folder, with the growth
// of the peak memory it cost.
int ListHostile(const std::string& Folder)
{
    UseStandIn(Folder);
    // The peak so far is forgotten: what counts is the listing's own.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    vantor::TActionRequest request("SRVBENCH", ts::DefaultProvider());
    const char* output = nullptr;
    const auto start = TClock::now();
    request.Execute(u"LIST", output);
    const double ms = std::chrono::duration<double, std::milli>(TClock::now() - start).count();
    const long peak = StatusKb("VmHWM");
    std::string answer(output);
    const size_t failure = answer.find("ERROR:");
    answer = failure == std::string::npos
                 ? "a listing of " + std::to_string(answer.size()) + " bytes"
                 : answer.substr(failure);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
        answer.pop_back();
    const double growthMb = static_cast<double>(peak - before) / 1024.0;
    std::printf("%8.1f MB  %5.2fx  %6.0f ms  %s\n", growthMb,
                growthMb * 1024 * 1024 / static_cast<double>(sshlink::kMaxAnswerBytes), ms,
                answer.c_str());
    return 0;
}

// Each shape of hostile answer just under the cap, listed by a fresh process.
void HostileAtTheCap(const std::string& Folder)
{
    const std::string name(ts::kMaxNameBytes, 'n');
    const struct {
        const char* Name;
        std::function<size_t(const std::string&)> Write;
        bool bAsErrorText = false;
    } shapes[] = {
        {"processes with names at the name cap",
         [&](const std::string& File) {
             return WriteHostile(
                 File, "TSL1\nS 0\t\n",
                 [&](size_t i) { return "P " + std::to_string(i + 1) + "\t0\t" + name + "\n"; },
                 "E\n");
         }},
        {"sessions and processes with long names",
         [&](const std::string& File) {
             return WriteHostile(
                 File, "TSL1\n",
                 [&](size_t i) {
                     return i < 16000 ? "S " + std::to_string(i) + "\t" + name + "\n"
                                      : "P " + std::to_string(i) + "\t" +
                                            std::to_string(i % 16000) + "\t" + name + "\n";
                 },
                 "E\n");
         }},
        {"short process rows without end",
         [&](const std::string& File) {
             return WriteHostile(
                 File, "TSL1\nS 1\tu\n",
                 [](size_t i) { return "P " + std::to_string(i + 1) + "\t1\tbash\n"; }, "E\n");
         }},
        {"noise before the header",
         [&](const std::string& File) {
             return WriteHostile(
                 File, "", [&](size_t) { return name + "\n"; }, "TSL1\nE\n");
         }},
        {"error text without end",
         [&](const std::string& File) {
             return WriteHostile(
                 File, "", [&](size_t) { return name + "\n"; }, "");
         },
         true},
    };
    std::printf("\nhostile answers just under the %zu MB cap (goal: peak growth <= 2x)\n",
                sshlink::kMaxAnswerBytes >> 20);
    std::printf("%-40s %7s %11s  %7s %9s  %s\n", "shape", "sent", "peak growth", "of cap", "time",
                "answer");
    for (const auto& shape : shapes) {
        const size_t size = shape.Write(Folder + "/answer");
        if (shape.bAsErrorText)
            std::ofstream(Folder + "/to-err");
        else
            ::unlink((Folder + "/to-err").c_str());
        std::printf("%-40s %5.1f MB ", shape.Name, static_cast<double>(size) / (1 << 20));
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/proc/self/exe", "bench_plugin_answer", "--hostile", Folder.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::string(argv[1]) == "--hostile")
        return ListHostile(argv[2]);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    char pattern[] = "/tmp/tessaline-answer-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 2;
    }
    const std::string folder = pattern;
    {
        std::ofstream ssh(folder + "/ssh");
        // With a file "to-err" beside it, the answer comes as error text.
        ssh << "#!/bin/sh\n[ -e '" << folder << "/to-err' ] && exec cat '" << folder
            << "/answer' >&2\nexec cat '" << folder << "/answer'\n";
    }
    ::chmod((folder + "/ssh").c_str(), 0755);
    ::mkdir((folder + "/run").c_str(), 0700);
    UseStandIn(folder);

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

    HostileAtTheCap(folder);
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
