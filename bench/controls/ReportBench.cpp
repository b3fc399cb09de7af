// The session screen's load on the report: "Process View; Group By Server",
// one target per server, each server's listing arriving as one UpdateData
// followed by RefreshFilter.
//
//   BM_ReportIngest/R          200 servers of R rows arrive one by one
//   BM_ReportIngest/2000rows   4 servers of 500 rows, beside the reference
//   BM_ReportIngestReference   the same 2,000 rows with the plain algorithm
//   BM_ReportUpdateOne/R       one server's rows replaced in the full report
//   BM_ReportFilter/R          one Search over the full report
// R is the rows per server: 500 (100,000 rows) and 1000 (200,000 rows).
#include "ReportReference.h"
#include "ReportViewUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <vector>

namespace {

const QString kHeader =
    QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n");
const QStringList kSearch = {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"};
// One process name in 25 holds this, so about 1 in 100 searched values match.
const QString kRarePattern = QStringLiteral("*mon-07*");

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

std::unique_ptr<TReportView> NewSessionReport()
{
    auto view = std::make_unique<TReportView>();
    view->AddData(QString(), kHeader, true);
    view->ClearDesigns();
    view->DesignAddIndex("COMPUTER")->SetTitle("$!COMPUTER!$");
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

void BM_ReportUpdateOne(benchmark::State& state)
{
    const int iRows = int(state.range(0));
    const auto servers = MakeServers(200, iRows);
    auto view = NewSessionReport();
    for (const TServer& srv : servers)
        Arrive(*view, srv);
    // The server whose rows come first: replacing it places every other row
    // again, which is what a refresh of the servers in turn costs each time.
    for (auto _ : state) {
        const QString first = view->DataTarget(0);
        const TServer& srv = servers[size_t(first.mid(3).toInt())];
        Arrive(*view, srv);
    }
    state.counters["rows"] = double(view->DataCount());
}

void BM_ReportUpdateOneMiddle(benchmark::State& state)
{
    const int iRows = int(state.range(0));
    const auto servers = MakeServers(200, iRows);
    auto view = NewSessionReport();
    for (const TServer& srv : servers)
        Arrive(*view, srv);
    for (auto _ : state) {
        const QString middle = view->DataTarget(view->DataCount() / 2);
        Arrive(*view, servers[size_t(middle.mid(3).toInt())]);
    }
    state.counters["rows"] = double(view->DataCount());
}

void BM_ReportFilter(benchmark::State& state)
{
    const int iRows = int(state.range(0));
    const auto servers = MakeServers(200, iRows);
    auto view = NewSessionReport();
    for (const TServer& srv : servers)
        Arrive(*view, srv);
    for (auto _ : state) {
        view->Search(kRarePattern);
        benchmark::DoNotOptimize(view->FilterList().size());
    }
    state.counters["shown"] = double(view->FilterList().size());
    state.counters["entries"] = double(view->DisplayList().Count());
}

} // namespace

BENCHMARK(BM_ReportIngest)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportIngest2000)->Name("BM_ReportIngest/2000rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportIngestReference)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportUpdateOne)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportUpdateOneMiddle)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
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
    return 0;
}
