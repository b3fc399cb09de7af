// What one paint of the top screenful and one scroll-range update cost, for
// reports of 1,000 and 100,000 entries: both must stay the same whatever the
// number of entries, since only one screenful is laid out.
#include "ControlGlyphsUnit.h"
#include "ImageListUnit.h"
#include "ReportViewUnit.h"
#include "ReportWidgetFixture.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {

// Also the divisor that turns a wanted number of entries into a number of servers, so changing it
// alters both the size of each group and how many groups there are.
constexpr int kRowsPerServer = 500;

// The session screen's process view grouped by server, with pictures,
// check boxes and descriptions; one group entry per 500 process entries.
struct TBenchReport {
    // Declared ahead of the view, as is poGlyphs, because members are destroyed in reverse order:
    // the view goes first, while the image list it was given by raw pointer still exists.
    QTemporaryDir oDir{QDir::tempPath() + QStringLiteral("/tessaline-report2-bench-XXXXXX")};
    std::unique_ptr<TImageList> poGlyphs = MakeReportGlyphs();
    TReportView oView;
    QImage oSurface;

    explicit TBenchReport(int iEntries)
    {
        oView.resize(430, 420);
        // Allocated once at the view's own size, so each timed render covers the whole view and
        // allocates no target image.
        oSurface = QImage(oView.size(), QImage::Format_ARGB32_Premultiplied);
        oView.SetImageList(poGlyphs.get());
        oView.SetMultiSelect(true);
        ReportFixtures::LearnSessionHeader(oView);
        TDesignItem* poServer = oView.DesignAddIndex(QStringLiteral("COMPUTER"));
        poServer->SetTitle(QStringLiteral("$!COMPUTER!$"));
        poServer->SetImagePath(WritePicture(oDir, "Computer.png", QSize(16, 16), QColor(0x3060A0)));
        oView.DesignItem()->SetTitle(QStringLiteral("$!PROCESS_NAME!$ ($PID: !PROCESS_ID!$)"));
        oView.DesignItem()->SetDescription(
            QStringLiteral("$User: !USER_NAME!$\r\n$Session ID: !SESSION_ID!$"));
        oView.DesignItem()->SetImagePath(
            WritePicture(oDir, "Process.png", QSize(16, 16), QColor(0x30A060)));
        oView.DesignAddSearch(QStringLiteral("PROCESS_NAME"));
        // Rounds down to whole servers, with at least one: 1,000 gives 2 servers, 1,400 also gives
        // 2, and 300 gives one server with its full 500 rows.
        const int iServers = std::max(1, iEntries / kRowsPerServer);
        for (int s = 0; s < iServers; ++s) {
            const QString sServer = QStringLiteral("SRV%1").arg(s);
            QString sData;
            // Row 8 of the first server reads SRV0,process8,1008,1,user8; sessions repeat after 7
            // rows and users after 13.
            for (int r = 0; r < kRowsPerServer; ++r)
                sData += QStringLiteral("%1,process%2,%3,%4,user%5\r\n")
                             .arg(sServer)
                             .arg(r)
                             .arg(1000 + r)
                             .arg(r % 7)
                             .arg(r % 13);
            oView.AddData(sServer, sData, false);
        }
        // Once, after the last server, so loading doesn't refilter per server.
        oView.RefreshFilter(true);
    }
};

TBenchReport& Report(int iEntries)
{
    static std::map<int, std::unique_ptr<TBenchReport>> oReports;
    // A size not seen before gets a null pointer here, which the test below takes as not yet
    // built; the reference stores the new report in the map.
    auto& poReport = oReports[iEntries];
    if (!poReport)
        poReport = std::make_unique<TBenchReport>(iEntries);
    return *poReport;
}

void BM_ReportPaint(benchmark::State& state)
{
    // Fetched before the loop, so building the report isn't timed.
    TBenchReport& oReport = Report(int(state.range(0)));
    for (auto _ : state) {
        oReport.oView.render(&oReport.oSurface);
        benchmark::DoNotOptimize(oReport.oSurface.constBits());
    }
    state.counters["entries"] = double(oReport.oView.DisplayList().Count());
}

void BM_ReportPaint_UpdateScrollRange(benchmark::State& state)
{
    TBenchReport& oReport = Report(int(state.range(0)));
    for (auto _ : state) {
        oReport.oView.UpdateScrollRange();
        benchmark::DoNotOptimize(oReport.oView.MaxPosition());
    }
    state.counters["entries"] = double(oReport.oView.DisplayList().Count());
}

BENCHMARK(BM_ReportPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportPaint_UpdateScrollRange)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; a platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must exist before the first report, whose view is a widget; reports are built only once the
    // benchmarks run.
    QApplication oApp(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
