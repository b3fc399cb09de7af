// The session screen's load on the report: "Process View; Group By Server",
// one target per server, each server's listing arriving as one UpdateData
// followed by RefreshFilter.
//
//   BM_ReportIngest/R          200 servers of R rows arrive one by one
//   BM_ReportIngest/2000rows   4 servers of 500 rows, beside the reference
//   BM_ReportIngestReference   the same 2,000 rows with the plain algorithm
//   BM_ReportUpdateOne/R       one server's rows replaced in the full report
//   BM_ReportUpdateOneMiddle/R the same for the server whose rows stand in the middle
//   BM_ReportUpdateOneSearch/R the same with a search active that few rows pass
//   BM_ReportUpdateOneByUser/R the same in the process view grouped by user,
//                              whose groups hold the rows of every server
//   BM_ReportFilter/R          one Search for a new pattern over the full report
// The ingest and the filter take R, the rows of each of 200 servers: 500
// (100,000 rows) and 1000 (200,000 rows). The update benchmarks take S/R,
// servers and rows per server: 200/500 (100,000 rows), 400/500 (200,000 rows
// with servers of the same size) and 200/1000 (200,000 rows with servers
// twice the size). They report the resident size once the report is full
// (rss_MB); the program prints its peak resident size (VmHWM) at the end.
#include "ReportReference.h"
#include "ReportViewUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kHeader =
    QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n");
const QStringList kSearch = {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"};
// One process name in 25 holds either, so about 1 in 100 searched values
// match.
const QString kRarePattern = QStringLiteral("*mon-07*");
const QString kOtherRarePattern = QStringLiteral("*mon-08*");

struct TServer {
    QString sName;
    QString sText;
    std::vector<QStringList> oValues; // per row, the values after the target
};

std::vector<TServer> MakeServers(int iServers, int iRows)
{
    std::vector<TServer> servers;
    for (int s = 0; s < iServers; ++s) {
        TServer srv;
        srv.sName = QStringLiteral("srv%1").arg(s, 3, 10, QChar('0'));
        for (int r = 0; r < iRows; ++r) {
            const QStringList v{
                srv.sName, QStringLiteral("daemon-%1").arg(r % 25, 2, 10, QChar('0')),
                QString::number(1000 + r), QString::number(r % 40),
                QStringLiteral("user%1").arg((s * 7 + r % 40) % 300, 3, 10, QChar('0'))};
            srv.sText += v.join(u',') + QStringLiteral("\r\n");
            srv.oValues.push_back(v);
        }
        servers.push_back(std::move(srv));
    }
    return servers;
}

// A line of /proc/self/status, in megabytes.
double StatusMegabytes(const std::string& sField)
{
    std::ifstream oStatus("/proc/self/status");
    std::string sLine;
    while (std::getline(oStatus, sLine))
        if (sLine.rfind(sField + ":", 0) == 0)
            return std::stod(sLine.substr(sField.size() + 1)) / 1024.0;
    return 0;
}

std::unique_ptr<TReportView> NewSessionReport(const QString& sGroup = QStringLiteral("COMPUTER"))
{
    auto view = std::make_unique<TReportView>();
    view->AddData(QString(), kHeader, true);
    view->ClearDesigns();
    view->DesignAddIndex(sGroup)->SetTitle("$!" + sGroup + "!$");
    view->DesignItem()->SetTitle("$!PROCESS_NAME!$");
    view->DesignItem()->SetDescription("$!USER_NAME!$ ($Session ID: !SESSION_ID!$)");
    view->DesignItem()->SetIndex(QString());
    for (const QString& s : kSearch)
        view->DesignAddSearch(s);
    view->ApplyDesign();
    view->Search("**");
    return view;
}

void Arrive(TReportView& view, const TServer& srv)
{
    view.UpdateData(srv.sName, srv.sText, false);
    view.RefreshFilter(true);
}

void RunIngest(benchmark::State& state, int iServers, int iRows)
{
    const auto servers = MakeServers(iServers, iRows);
    for (auto _ : state) {
        auto view = NewSessionReport();
        for (const TServer& srv : servers)
            Arrive(*view, srv);
        benchmark::DoNotOptimize(view->FilterList().size());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(iServers) * iRows;
}

void BM_ReportIngest(benchmark::State& state) { RunIngest(state, 200, int(state.range(0))); }

void BM_ReportIngest2000(benchmark::State& state) { RunIngest(state, 4, 500); }

void BM_ReportIngestReference(benchmark::State& state)
{
    const auto servers = MakeServers(4, 500);
    const TKeyCollation coll;
    for (auto _ : state) {
        TReference ref(coll);
        ref.sHeader = QStringList{"TARGET",     "COMPUTER",   "PROCESS_NAME",
                                  "PROCESS_ID", "SESSION_ID", "USER_NAME"};
        ref.oDesigns.insert(ref.oDesigns.begin(), {"COMPUTER", "group"});
        ref.sSearchColumns = kSearch;
        for (const TServer& srv : servers) {
            ref.Delete(srv.sName);
            for (const QStringList& v : srv.oValues)
                ref.AddRow(srv.sName, v);
            benchmark::DoNotOptimize(ref.Filter("**").size());
        }
    }
    state.counters["rows"] = 2000;
}

// The full report of 200 servers, one arrival after the other.
std::unique_ptr<TReportView> FullReport(const std::vector<TServer>& servers,
                                        const QString& sGroup = QStringLiteral("COMPUTER"))
{
    auto view = NewSessionReport(sGroup);
    for (const TServer& srv : servers)
        Arrive(*view, srv);
    return view;
}

// Replaces, again and again, the server whose rows come first: in a report
// that places every later row again, the dearest one.
void RunUpdateFirst(benchmark::State& state, TReportView& view, const std::vector<TServer>& servers)
{
    state.counters["rss_MB"] = StatusMegabytes("VmRSS");
    for (auto _ : state) {
        const QString first = view.DataTarget(0);
        Arrive(view, servers[size_t(first.mid(3).toInt())]);
    }
    state.counters["rows"] = double(view.DataCount());
}

void BM_ReportUpdateOne(benchmark::State& state)
{
    const auto servers = MakeServers(int(state.range(0)), int(state.range(1)));
    auto view = FullReport(servers);
    RunUpdateFirst(state, *view, servers);
}

void BM_ReportUpdateOneMiddle(benchmark::State& state)
{
    const auto servers = MakeServers(int(state.range(0)), int(state.range(1)));
    auto view = FullReport(servers);
    for (auto _ : state) {
        const QString middle = view->DataTarget(view->DataCount() / 2);
        Arrive(*view, servers[size_t(middle.mid(3).toInt())]);
    }
    state.counters["rows"] = double(view->DataCount());
}

void BM_ReportUpdateOneSearch(benchmark::State& state)
{
    const auto servers = MakeServers(int(state.range(0)), int(state.range(1)));
    auto view = FullReport(servers);
    view->Search(kRarePattern);
    RunUpdateFirst(state, *view, servers);
    state.counters["shown"] = double(view->FilterList().size());
}

void BM_ReportUpdateOneByUser(benchmark::State& state)
{
    const auto servers = MakeServers(int(state.range(0)), int(state.range(1)));
    auto view = FullReport(servers, QStringLiteral("USER_NAME"));
    RunUpdateFirst(state, *view, servers);
}

void BM_ReportFilter(benchmark::State& state)
{
    const int iRows = int(state.range(0));
    const auto servers = MakeServers(200, iRows);
    auto view = FullReport(servers);
    // Two patterns in turn: the same pattern again would leave nothing to do.
    bool bOther = false;
    for (auto _ : state) {
        view->Search((bOther = !bOther) ? kOtherRarePattern : kRarePattern);
        benchmark::DoNotOptimize(view->FilterList().size());
    }
    state.counters["shown"] = double(view->FilterList().size());
    state.counters["entries"] = double(view->DisplayList().Count());
}

} // namespace

BENCHMARK(BM_ReportIngest)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportIngest2000)->Name("BM_ReportIngest/2000rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportIngestReference)->Unit(benchmark::kMillisecond)->Iterations(1);
void UpdateSizes(benchmark::internal::Benchmark* b)
{
    b->Args({200, 500})->Args({400, 500})->Args({200, 1000})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ReportUpdateOne)->Apply(UpdateSizes);
BENCHMARK(BM_ReportUpdateOneMiddle)->Apply(UpdateSizes);
BENCHMARK(BM_ReportUpdateOneSearch)->Apply(UpdateSizes);
BENCHMARK(BM_ReportUpdateOneByUser)->Apply(UpdateSizes);
BENCHMARK(BM_ReportFilter)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("VmHWM: %.1f MB\n", StatusMegabytes("VmHWM"));
    return 0;
}
