// The load of the automatic refresh on the user-interface thread: 20
// servers of 1,000 processes each, refreshed every 2 seconds through the
// real session screen, the answers coming from simulated servers (the
// screen tests' module; 10 processes of each server end and 10 new ones
// start between two listings). Measured per second of wall time: the time
// the user-interface thread spends delivering events (timers, the workers'
// answers, painting, everything that reaches QApplication::notify) and the
// CPU time that thread uses. In the session view and in the process view
// grouped by server (20,000 entries).
//
//   bench_screens_auto_refresh [seconds per view]

#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "MainFormUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "PluginExecuteUnit.h"
#include "ProgramFolderUnit.h"
#include "ReportViewUnit.h"
#include "ScreenChild.h"
#include "SettingsLocation.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <time.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kServers = 20;
constexpr unsigned kProcesses = 1000;
constexpr unsigned kChurn = 10;
constexpr int kIntervalChoice = 1; // "Refresh every 2 s"
constexpr int kDefaultSeconds = 20;
constexpr int kMaxSeconds = 600;
constexpr double kGoal = 0.20;

// Times the outermost event deliveries: what the thread spends on events.
class TTimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* Receiver, QEvent* Event) override
    {
        if (iDepth++ > 0) {
            const bool bResult = QApplication::notify(Receiver, Event);
            --iDepth;
            return bResult;
        }
        const auto start = TClock::now();
        const bool bResult = QApplication::notify(Receiver, Event);
        fBusySeconds += std::chrono::duration<double>(TClock::now() - start).count();
        --iDepth;
        return bResult;
    }

    double fBusySeconds = 0;

private:
    int iDepth = 0;
};

double ThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const size_t n = Values.size();
    return n == 0 ? 0 : n % 2 ? Values[n / 2] : (Values[n / 2 - 1] + Values[n / 2]) / 2;
}

struct TLoad {
    std::vector<double> Busy; // per second: event delivery time / wall time
    std::vector<double> Cpu;  // per second: the thread's CPU time / wall time
    int iListings = 0;
};

// Seconds of automatic refresh in the view iView, after one round to warm up.
TLoad MeasureView(TTimedApplication& App, TExecuteFrame* Frame, int (*Listings)(), int iView,
                  int iSeconds)
{
    Child<QComboBox>(Frame, "ViewComboBox")->setCurrentIndex(iView);
    Child<QComboBox>(Frame, "AutoRefreshComboBox")->setCurrentIndex(kIntervalChoice);
    const int iWarm = Listings() + kServers;
    if (!QTest::qWaitFor([&] { return Listings() >= iWarm; }, 60000))
        std::fprintf(stderr, "the first listings did not come within a minute\n");

    TLoad load;
    const int iBefore = Listings();
    for (int s = 0; s < iSeconds; ++s) {
        const double busy = App.fBusySeconds, cpu = ThreadCpuSeconds();
        const auto start = TClock::now();
        QTest::qWait(1000);
        const double wall = std::chrono::duration<double>(TClock::now() - start).count();
        load.Busy.push_back((App.fBusySeconds - busy) / wall);
        load.Cpu.push_back((ThreadCpuSeconds() - cpu) / wall);
    }
    load.iListings = Listings() - iBefore;
    Child<QComboBox>(Frame, "AutoRefreshComboBox")->setCurrentIndex(0);
    if (!QTest::qWaitFor(
            [&] { return !Child<TPluginExecute>(Frame, "AutoRefreshExecute")->Running(); }, 60000))
        std::fprintf(stderr, "the last round did not end within a minute\n");
    return load;
}

} // namespace

int main(int argc, char** argv)
{
    const int iSeconds =
        argc > 1 ? std::clamp(std::atoi(argv[1]), 5, kMaxSeconds) : kDefaultSeconds;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimedApplication app(argc, argv);

    QTemporaryDir settings, browsers, program;
    SetSettingsLocation(TSettingsLocation::InFolder(settings.path().toStdString()));
    SetComputerBrowserPluginFolder(browsers.path());
    QDir().mkpath(program.path() + "/Plugins/Actions");
    QFile::link(SIMULATED_VANTOR, program.path() + "/Plugins/Actions/Vantor.so");
    void* hSimulated = ::dlopen(SIMULATED_VANTOR, RTLD_NOW | RTLD_LOCAL);
    if (!hSimulated) {
        std::fprintf(stderr, "the simulated servers' module is missing: %s\n", SIMULATED_VANTOR);
        return 1;
    }
    auto Listings = reinterpret_cast<int (*)()>(::dlsym(hSimulated, "SimulatedVantorListings"));
    auto Reset =
        reinterpret_cast<void (*)(unsigned, unsigned)>(::dlsym(hSimulated, "SimulatedVantorReset"));
    Reset(kProcesses, kChurn);

    int iResult = 0;
    {
        TMainForm form;
        form.show();
        TExecuteFrame* frame = Child<TExecuteFrame>(&form, "ExecuteFrame");
        Child<TPluginExecute>(frame, "PluginExecute")->OverrideProgramFolder(program.path());
        Child<TPluginExecute>(frame, "AutoRefreshExecute")->OverrideProgramFolder(program.path());
        QStringList names;
        for (int i = 1; i <= kServers; ++i)
            names.append(QStringLiteral("SIM%1").arg(i));
        Child<TCaptionEdit>(Child<TComputerSelectionFrame>(&form, "ComputerSelectionFrame"),
                            "ComputerEdit")
            ->SetText(names.join(", "));
        Child<QPushButton>(Child<TComputerSelectionFrame>(&form, "ComputerSelectionFrame"),
                           "StartButton")
            ->click();
        if (!QTest::qWaitFor(
                [&] { return Child<QPushButton>(frame, "RefreshButton")->isEnabled(); }, 60000))
            std::fprintf(stderr, "the first listing did not come within a minute\n");
        const int iRows = Child<TReportView>(frame, "ReportView")->DataCount();
        std::printf("%d servers x %u processes (%d rows), a round every 2 s, %u processes "
                    "replaced per listing, %d s per view\n",
                    kServers, kProcesses, iRows, kChurn, iSeconds);
        std::printf("view                           busy median  busy worst  CPU median  "
                    "listings\n");
        const struct {
            int iView;
            const char* sName;
        } views[] = {{0, "sessions by server"}, {2, "processes by server"}};
        for (const auto& v : views) {
            const TLoad load = MeasureView(app, frame, Listings, v.iView, iSeconds);
            const double busy = Median(load.Busy);
            std::printf("%-30s %10.1f%% %10.1f%% %10.1f%% %9d\n", v.sName, busy * 100,
                        *std::max_element(load.Busy.begin(), load.Busy.end()) * 100,
                        Median(load.Cpu) * 100, load.iListings);
            std::fflush(stdout);
            if (busy > kGoal)
                iResult = 1;
            // Every round must have reached every server.
            if (load.iListings < kServers * (iSeconds / 2 - 1)) {
                std::fprintf(stderr, "%s: only %d listings\n", v.sName, load.iListings);
                iResult = 1;
            }
        }
        std::printf("goal: busy at most %.0f%% of each second\n", kGoal * 100);
    }
    if (!QTest::qWaitFor([] { return TPluginExecuteThread::LiveCount() == 0; }, 60000))
        std::fprintf(stderr, "a listing thread still ran after a minute\n");
    ::dlclose(hSimulated);
    return iResult;
}
