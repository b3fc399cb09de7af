// One run of the executor over N computers with a plug-in that answers at
// once: what the host itself costs per computer (a thread, loading the
// library, the credential connection routines, two hand-offs to the UI
// thread and one OnData). Also the real Vantor.so listing the local computer.
#include "NetConnectUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "PluginExecuteUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
int NoConnect(TShareConnection&) { return 0; }
int NoDisconnect(TShareConnection&) { return 0; }

class PluginFolder {
public:
    explicit PluginFolder(const char* sPlugin)
    {
        QDir().mkpath(folder.path() + "/Plugins/Actions");
        QFile::link(sPlugin, folder.path() + "/Plugins/Actions/Vantor.so");
    }
    QString Path() const { return folder.path(); }

private:
    QTemporaryDir folder;
};

// Runs one LIST over iComputers computers and returns when OnAllComplete came.
void RunOnce(const QString& sFolder, int iComputers, const QString& sComputerBase)
{
    TPluginExecute execute;
    execute.OverrideProgramFolder(sFolder);
    execute.OverrideShareConnection(&NoConnect, &NoDisconnect);
    QEventLoop loop;
    size_t iBytes = 0;
    execute.OnData = [&](TPluginExecute*, const QString&, const QString&, const QString& Data) {
        iBytes += Data.size();
    };
    execute.OnAllComplete = [&](TPluginExecute*, const QString&) { loop.quit(); };
    for (int i = 0; i < iComputers; ++i)
        execute.AddRequest(iComputers == 1 ? sComputerBase : sComputerBase + QString::number(i), "",
                           "", "");
    execute.Start("LIST");
    loop.exec();
    benchmark::DoNotOptimize(iBytes);
}

void BM_ExecutorEcho(benchmark::State& state)
{
    PluginFolder folder(BENCH_ECHO_PLUGIN);
    const int iComputers = static_cast<int>(state.range(0));
    for (auto _ : state)
        RunOnce(folder.Path(), iComputers, "srv");
    state.SetItemsProcessed(state.iterations() * iComputers);
    state.counters["us_per_computer"] =
        benchmark::Counter(double(state.iterations() * iComputers),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExecutorEcho)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExecutorVantorLocalList(benchmark::State& state)
{
    PluginFolder folder(VANTOR_PLUGIN);
    for (auto _ : state)
        RunOnce(folder.Path(), 1, "LocalHost");
}
BENCHMARK(BM_ExecutorVantorLocalList)->Unit(benchmark::kMillisecond)->UseRealTime();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Workers free themselves through the event loop; let the last ones go.
    while (TPluginExecuteThread::LiveCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return 0;
}
