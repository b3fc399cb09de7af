// 2,000 kills ticked on one computer, through the real session screen and the
// real Vantor.so: on LocalHost, and on a fleet server over the master the
// worker opens, each the new way (the worker says that more requests follow,
// one listing at the end) and the former way (a listing after every kill),
// side by side. Started as root it brings up a fleet, runs itself there as
// the fleet's client and removes the fleet again, also when interrupted;
// inside a fleet (TSLSSH_FLEET set) it measures.
//
//   bench_screens_kill_run [processes]

#include "ExecuteFrameUnit.h"
#include "Fleet.h"
#include "FleetRun.h"
#include "PluginExecuteThreadUnit.h"
#include "PluginExecuteUnit.h"
#include "ReportViewUnit.h"
#include "ScreenChild.h"
#include "vantor/ActionPlugin.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kDefaultProcesses = 2000;
constexpr int kMaxProcesses = 5000;
constexpr int kRunTimeoutMs = 30 * 60 * 1000;
// What the processes to kill call themselves, so that a search finds them all.
const char kVictimName[] = "tslkillbench";
// The view that groups processes by their name.
constexpr int kByProcessView = 4;

// --- inside the fleet: the measurement ----------------------------------

// iCount processes of ours that wait to be killed; reaped by Reap.
std::vector<pid_t> StartVictims(int iCount)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < iCount; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_NAME, kVictimName);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;)
                ::pause();
        }
        if (pid > 0)
            pids.push_back(pid);
    }
    // A listing must find each under its name, which it takes after the fork.
    for (pid_t pid : pids) {
        const std::string comm = "/proc/" + std::to_string(pid) + "/comm";
        while (true) {
            FILE* file = std::fopen(comm.c_str(), "r");
            char name[32] = {};
            if (file) {
                if (!std::fgets(name, sizeof(name), file))
                    name[0] = '\0';
                std::fclose(file);
            }
            if (!file || std::string(name) == std::string(kVictimName) + "\n")
                break;
            ::sched_yield();
        }
    }
    return pids;
}

// Reaps every victim; how many of them a SIGKILL ended.
int Reap(const std::vector<pid_t>& Pids)
{
    int killed = 0;
    for (pid_t pid : Pids) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) != pid) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            continue;
        }
        killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;
    }
    return killed;
}

double CpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop as the program does until the operation has ended: a
// worker's hand-off is taken at once, not at the next poll.
bool WaitIdle(TExecuteFrame& Frame)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (Child<QPushButton>(&Frame, "RefreshButton")->isEnabled())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(kRunTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return Child<QPushButton>(&Frame, "RefreshButton")->isEnabled();
}

struct TRun {
    double Seconds = 0;
    double CpuSeconds = 0;
    int Ticked = 0;
    int Killed = 0;
    int Listings = 0; // answers that were listings
    int RowsLeft = 0; // rows of the victims in the report afterwards
    bool bComplete = false;
};

TRun KillRun(const QString& sComputer, int iProcesses, bool bAnnounce)
{
    TRun run;
    const std::vector<pid_t> victims = StartVictims(iProcesses);
    TExecuteFrame frame;
    frame.resize(451, 456);
    frame.show();
    Child<TPluginExecute>(&frame, "PluginExecute")->SetAnnounceFollowing(bAnnounce);
    frame.ExecuteOperation(QStringLiteral(VANTOR_ACTION_LIST), TSessionTarget{{sComputer}, {}});
    if (!WaitIdle(frame))
        return run;
    // The victims' group, ticked as the user does it: search, Home, Space.
    Child<QComboBox>(&frame, "ViewComboBox")->setCurrentIndex(kByProcessView);
    Child<TReportView>(&frame, "ReportView")
        ->Search(QStringLiteral("*") + kVictimName + QStringLiteral("*"));
    Child<TReportView>(&frame, "ReportView")->setFocus();
    QTest::keyClick(Child<TReportView>(&frame, "ReportView"), Qt::Key_Home);
    QTest::keyClick(Child<TReportView>(&frame, "ReportView"), Qt::Key_Space);
    run.Ticked = Child<TReportView>(&frame, "ReportView")->GetSelectedCount();

    const TPluginExecuteOnData fData = Child<TPluginExecute>(&frame, "PluginExecute")->OnData;
    Child<TPluginExecute>(&frame, "PluginExecute")->OnData =
        [&](TPluginExecute* s, const QString& a, const QString& c, const QString& d) {
            run.Listings += d.startsWith(QStringLiteral(VANTOR_LISTING_HEADER)) ? 1 : 0;
            fData(s, a, c, d);
        };
    const double cpuBefore = CpuSeconds();
    const auto start = TClock::now();
    frame.DoKillProcess();
    run.bComplete = WaitIdle(frame);
    run.Seconds = std::chrono::duration<double>(TClock::now() - start).count();
    run.CpuSeconds = CpuSeconds() - cpuBefore;
    run.Killed = Reap(victims);
    for (int i = 0; i < Child<TReportView>(&frame, "ReportView")->DataCount(); ++i)
        run.RowsLeft += Child<TReportView>(&frame, "ReportView")->DataItem(i)->Value(2) ==
                        QLatin1String(kVictimName);
    while (TPluginExecuteThread::LiveCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return run;
}

int Measure(int iProcesses)
{
    struct TCase {
        const char* sWhere;
        QString sComputer;
        bool bAnnounce;
    } const cases[] = {
        {"LocalHost, one listing at the end", QStringLiteral("LocalHost"), true},
        {"LocalHost, a listing per kill", QStringLiteral("LocalHost"), false},
        {"SRV1 over a master, one listing at the end", QStringLiteral("SRV1"), true},
        {"SRV1 over a master, a listing per kill", QStringLiteral("SRV1"), false},
    };
    std::printf("%d processes killed in one run, ticked on one computer\n", iProcesses);
    std::printf("%-45s %10s %10s %8s %8s %9s\n", "", "time (s)", "CPU (s)", "killed", "listings",
                "rows left");
    std::vector<TRun> runs;
    bool bSound = true;
    for (const TCase& c : cases) {
        TRun run = KillRun(c.sComputer, iProcesses, c.bAnnounce);
        std::printf("%-45s %10.2f %10.2f %8d %8d %9d\n", c.sWhere, run.Seconds, run.CpuSeconds,
                    run.Killed, run.Listings, run.RowsLeft);
        std::fflush(stdout);
        if (!run.bComplete || run.Ticked != iProcesses || run.Killed != iProcesses ||
            run.RowsLeft != 0) {
            std::fprintf(stderr, "%s: %s, %d ticked, %d killed, %d rows left\n", c.sWhere,
                         run.bComplete ? "complete" : "timed out", run.Ticked, run.Killed,
                         run.RowsLeft);
            bSound = false;
        }
        runs.push_back(run);
    }
    std::printf("LocalHost, new way:             %8.2f s (goal at most 5 s)\n", runs[0].Seconds);
    std::printf("SRV1 over a master, new / former: %6.3f (goal at most 0.2)\n",
                runs[3].Seconds > 0 ? runs[2].Seconds / runs[3].Seconds : 0);
    if (!bSound)
        std::fprintf(stderr, "some runs were incomplete; the figures are not sound\n");
    return bSound ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const int iProcesses =
        argc > 1 ? std::clamp(std::atoi(argv[1]), 1, kMaxProcesses) : kDefaultProcesses;
    tslssh::TFleet fleet;
    if (fleet.Load()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return Measure(iProcesses);
    }
    if (::getuid() != 0) {
        std::fprintf(stderr, "run as root (it starts a test fleet), or inside one\n");
        return 1;
    }
    return tslssh::RunInOwnFleet(TSLSSH_FLEET_SCRIPT, TSLSSH_BENCH_STATE, 0,
                                 {std::to_string(iProcesses)});
}
