// LIST of 20 ssh servers through the executor with the real Vantor.so, side
// by side with parallel-ssh running ps over fresh key connections, five at a
// time in both: the first refresh, whose workers open a password connection
// each (and, for comparison, a key connection), and the refreshes after it,
// which ride on the masters the first one left kept, as the session screen's
// refreshes do. Started as root it brings up a fleet of its own, runs itself
// as the fleet's client and removes the fleet again, also when interrupted;
// inside a fleet (TSLSSH_FLEET set) it measures.
//
//   bench_host_fleet [rounds]

#include "Fleet.h"
#include "FleetRun.h"
#include "MasterRegistryUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "PluginExecuteUnit.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kServers = 20;
constexpr int kParallel = 5;
constexpr int kDefaultRounds = 5;
// Refreshes over kept masters after each first refresh.
constexpr int kKeptRefreshes = 3;
constexpr int kMaxRounds = 50;
constexpr int kRoundTimeoutMs = 120000;
const char kServerPrefix[] = "SRVX";
const char kPsCommand[] = "ps -e -o pid,sess,user,comm";
const char kPsshSuccess[] = "[SUCCESS]";
const char kAction[] = "LIST";

std::string ServerName(int i) { return kServerPrefix + std::to_string(i + 1); }

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    size_t n = Values.size();
    return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

double MsSince(TClock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// --- inside the fleet: the measurement ----------------------------------

struct TListRound {
    double Ms = 0;
    bool bComplete = false;
    std::map<QString, size_t> Lines; // output lines per computer
};

// With bPassword false the workers connect with the client's own key: what
// the password login adds. Masters keeps the masters, as the session screen
// keeps them between refreshes.
TListRound ListRound(const tslssh::TFleet& Fleet, bool bPassword,
                     const std::shared_ptr<TMasterRegistry>& Masters)
{
    TListRound round;
    TPluginExecute execute;
    execute.SetMasterRegistry(Masters);
    QEventLoop loop;
    execute.OnData = [&](TPluginExecute*, const QString&, const QString& Computer,
                         const QString& Data) {
        round.Lines[Computer] += static_cast<size_t>(Data.count(QLatin1Char('\n')));
    };
    execute.OnAllComplete = [&](TPluginExecute*, const QString&) {
        round.bComplete = true;
        loop.quit();
    };
    const QString user = bPassword ? QString::fromStdString(Fleet.User1) : QString();
    const QString password = bPassword ? QString::fromStdString(Fleet.Password1) : QString();
    for (int i = 0; i < kServers; ++i)
        execute.AddRequest(QString::fromStdString(ServerName(i)), user, password, QString());
    QTimer::singleShot(kRoundTimeoutMs, &loop, &QEventLoop::quit);
    auto start = TClock::now();
    execute.Start(kAction);
    if (!round.bComplete)
        loop.exec();
    round.Ms = MsSince(start);
    if (!round.bComplete)
        execute.CancelAll();
    return round;
}

struct TPsshRound {
    double Ms = 0;
    int Successes = 0;
    size_t Lines = 0;
};

std::string PsshProgram()
{
    for (const char* name : {"parallel-ssh", "pssh"}) {
        const char* path = std::getenv("PATH");
        std::string dirs = path ? path : "/usr/bin:/bin";
        size_t from = 0;
        while (from <= dirs.size()) {
            size_t to = dirs.find(':', from);
            std::string candidate = dirs.substr(from, to - from) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
            if (to == std::string::npos)
                break;
            from = to + 1;
        }
    }
    return std::string();
}

TPsshRound PsshRound(const std::string& Command)
{
    TPsshRound round;
    auto start = TClock::now();
    FILE* out = ::popen(Command.c_str(), "r");
    if (!out)
        return round;
    char line[4096];
    while (std::fgets(line, sizeof(line), out)) {
        if (std::string(line).find(kPsshSuccess) != std::string::npos)
            ++round.Successes;
        else
            ++round.Lines;
    }
    ::pclose(out);
    round.Ms = MsSince(start);
    return round;
}

int Measure(int Rounds, const tslssh::TFleet& Fleet)
{
    const std::string pssh = PsshProgram();
    if (pssh.empty()) {
        std::fprintf(stderr, "parallel-ssh is not installed (Debian package pssh)\n");
        return 1;
    }
    std::string hosts;
    for (int i = 0; i < kServers; ++i)
        hosts += (i ? " " : "") + ServerName(i);
    // -i prints each server's output, so parallel-ssh reads all of it as LIST does.
    const std::string command = "'" + pssh + "' -p " + std::to_string(kParallel) +
                                " -i -O BatchMode=yes -H '" + hosts + "' '" + kPsCommand + "' 2>&1";
    const std::string accepted = "Accepted password for " + Fleet.User1 + " ";

    std::vector<double> listTimes, psshTimes, keyTimes, keptTimes;
    bool bSound = true;
    std::printf("%d servers, %d at a time, %d rounds, %d kept refreshes each\n", kServers,
                kParallel, Rounds, kKeptRefreshes);
    std::printf("round   first LIST (ms)   kept LIST (ms)   parallel-ssh (ms)   first LIST "
                "with keys (ms)\n");
    for (int r = 0; r < Rounds; ++r) {
        TListRound list;
        TPsshRound ps;
        std::vector<TListRound> kept;
        const size_t passwordsBefore = Fleet.CountInLog(accepted);
        const auto masters = std::make_shared<TMasterRegistry>();
        auto listing = [&] {
            list = ListRound(Fleet, true, masters);
            for (int k = 0; k < kKeptRefreshes; ++k)
                kept.push_back(ListRound(Fleet, true, masters));
        };
        // Alternate which goes first, so neither always finds a warm server.
        if (r % 2 == 0) {
            listing();
            ps = PsshRound(command);
        } else {
            ps = PsshRound(command);
            listing();
        }
        masters->EndAll();
        const size_t passwords = Fleet.CountInLog(accepted) - passwordsBefore;
        const auto keyMasters = std::make_shared<TMasterRegistry>();
        TListRound keys = ListRound(Fleet, false, keyMasters);
        keyMasters->EndAll();
        std::vector<double> keptMs;
        bool bKeptComplete = true;
        for (const TListRound& k : kept) {
            keptMs.push_back(k.Ms);
            keptTimes.push_back(k.Ms);
            bKeptComplete = bKeptComplete && k.bComplete && k.Lines.size() == kServers;
        }
        size_t listed = 0;
        for (const auto& entry : list.Lines)
            listed += entry.second > 1 ? 1 : 0;
        std::printf("%5d %17.1f %16.1f %19.1f %26.1f\n", r + 1, list.Ms, Median(keptMs), ps.Ms,
                    keys.Ms);
        std::fflush(stdout);
        // One password login per server for the first refresh and those after it.
        if (!list.bComplete || listed != kServers || passwords != kServers || !bKeptComplete) {
            std::fprintf(stderr,
                         "LIST round %d: %s, %zu of %d servers listed, %zu password logins, "
                         "kept refreshes %s\n",
                         r + 1, list.bComplete ? "complete" : "timed out", listed, kServers,
                         passwords, bKeptComplete ? "complete" : "incomplete");
            bSound = false;
        }
        if (ps.Successes != kServers) {
            std::fprintf(stderr, "parallel-ssh round %d: %d of %d servers answered\n", r + 1,
                         ps.Successes, kServers);
            bSound = false;
        }
        if (!keys.bComplete || keys.Lines.size() != kServers) {
            std::fprintf(stderr, "LIST with keys round %d: incomplete\n", r + 1);
            bSound = false;
        }
        keyTimes.push_back(keys.Ms);
        listTimes.push_back(list.Ms);
        psshTimes.push_back(ps.Ms);
    }
    // Workers free themselves through the event loop; let the last ones go.
    while (TPluginExecuteThread::LiveCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    const double listMedian = Median(listTimes), psshMedian = Median(psshTimes);
    const double keptMedian = Median(keptTimes);
    std::printf("first LIST with passwords, median:   %8.1f ms\n", listMedian);
    std::printf("first LIST with the client's keys, median: %6.1f ms\n", Median(keyTimes));
    std::printf("LIST over kept masters, median:      %8.1f ms\n", keptMedian);
    std::printf("parallel-ssh -p %d ps -e, median:     %8.1f ms\n", kParallel, psshMedian);
    std::printf("ratio first LIST / parallel-ssh:     %8.2f\n",
                psshMedian > 0 ? listMedian / psshMedian : 0);
    std::printf("ratio kept LIST / parallel-ssh:      %8.2f (goal at most 0.10)\n",
                psshMedian > 0 ? keptMedian / psshMedian : 0);
    if (!bSound)
        std::fprintf(stderr, "some rounds were incomplete; the figures are not sound\n");
    return bSound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, kMaxRounds) : kDefaultRounds;
    tslssh::TFleet fleet;
    if (fleet.Load()) {
        QCoreApplication app(argc, argv);
        return Measure(rounds, fleet);
    }
    if (::getuid() != 0) {
        std::fprintf(stderr, "run as root (it starts a test fleet), or inside one\n");
        return 1;
    }
    return tslssh::RunInOwnFleet(TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE, kServers,
                                 {std::to_string(rounds)});
}
