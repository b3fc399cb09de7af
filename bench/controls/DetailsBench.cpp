// The report with the sessions' details against the report without them,
// side by side in one run: 200 servers of 500 processes (100,000 rows), 40
// sessions a server, each server's listing arriving as the session screen
// takes it. Today's road: the five-column listing, QuoteListingNames, then
// UpdateData and RefreshFilter, in the process view as it was (four search
// columns). With details: the listing with details, read by the session
// book (load against the server's previous listing), the report's rows made
// from it, then UpdateRows and RefreshFilter, in the process view of the
// view table (the session's words searched too). One process in ten runs
// as root, not as its session's user.
//
//   BM_Update/0|1          one server's listing replaced in the full report
//                          (0: today's, 1: with details)
//   BM_UpdateSearch/0|1    the same with a search active that few rows pass
//   BM_UpdateByUser/0|1    the same in the process view grouped by user
//   BM_UpdateReport/0|1    the report alone: its text (today's) or rows (with
//                          details) made before, the update and RefreshFilter
//                          timed
//   BM_Search/0|1          one Search for a new pattern over the full report
//   BM_SessionView/0|1     one server's listing replaced in the session view
//                          grouped by server
// Each reports the resident size once the report is full (rss_MB).
#include "ReportViewUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/SessionBook.h"
#include "session/SessionTexts.h"
#include "session/SessionViewTable.h"
#include "vantor/ActionPlugin.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kServers = 200;
constexpr int kRows = 500;
constexpr int kSessions = 40;
constexpr int64_t kNow = 1800000000;
const QString kRarePattern = QStringLiteral("*mon-07*");
const QString kOtherRarePattern = QStringLiteral("*mon-08*");

struct TServer {
    QString sName;
    QString sToday;                // the five-column listing
    QString sDetails;              // the listing with details
    std::vector<QStringList> Rows; // the report's rows made from sDetails
};

QString User(int s, int iSession)
{
    return QStringLiteral("user%1").arg((s * 7 + iSession) % 300, 3, 10, QChar('0'));
}

// A process's owner: one in ten runs as root (sudo, a setuid helper), the
// rest as their session's user.
QString Owner(int s, int r)
{
    return r % 10 == 0 ? QStringLiteral("root") : User(s, r % kSessions);
}

// The session's details, on its first row: a third of them disconnected
// desktops, the others ssh logins from their own address.
QString SessionFields(int s, int iSession)
{
    if (iSession % 3 == 0)
        return QStringLiteral("xrdp,disconnected,,1799960000,1799990000,");
    return QStringLiteral("ssh,active,10.%1.%2.7,1799990000,,%3")
        .arg(s % 250)
        .arg(iSession)
        .arg(iSession * 13);
}

std::vector<TServer> MakeServers()
{
    std::vector<TServer> servers;
    TSessionBook book;
    for (int s = 0; s < kServers; ++s) {
        TServer srv;
        srv.sName = QStringLiteral("srv%1").arg(s, 3, 10, QChar('0'));
        srv.sToday = QStringLiteral(VANTOR_LISTING_HEADER);
        srv.sDetails = QStringLiteral(VANTOR_DETAILS_HEADER);
        for (int r = 0; r < kRows; ++r) {
            const int iSession = r % kSessions;
            const QString sRow = QStringLiteral("%1,daemon-%2,%3,%4,%5")
                                     .arg(srv.sName)
                                     .arg(r % 25, 2, 10, QChar('0'))
                                     .arg(1000 + r)
                                     .arg(iSession)
                                     .arg(User(s, iSession));
            srv.sToday += sRow + QStringLiteral("\r\n");
            srv.sDetails += sRow + QStringLiteral(",%1,%2,%3,%4,%5\r\n")
                                       .arg(Owner(s, r))
                                       .arg(r * 37)
                                       .arg(2048 + r)
                                       .arg(10000000 + r)
                                       .arg(r < kSessions ? SessionFields(s, iSession)
                                                          : QStringLiteral(",,,,,"));
        }
        srv.Rows = ReportRows(book.Take(srv.sName, srv.sDetails, kNow));
        servers.push_back(std::move(srv));
    }
    return servers;
}

const std::vector<TServer>& Servers()
{
    static const std::vector<TServer> servers = MakeServers();
    return servers;
}

double StatusMegabytes(const std::string& sField)
{
    std::ifstream oStatus("/proc/self/status");
    std::string sLine;
    while (std::getline(oStatus, sLine))
        if (sLine.rfind(sField + ":", 0) == 0)
            return std::stod(sLine.substr(sField.size() + 1)) / 1024.0;
    return 0;
}

// The session screen's report: today's or with details, in view iView.
class TScreen {
public:
    TScreen(bool bDetails, int iView) : bDetails(bDetails)
    {
        oView.AddData(
            QString(),
            QString::fromUtf8(bDetails ? SessionText::ReportHeader : VANTOR_LISTING_HEADER), true);
        oView.SetFieldSource(
            [this](const QString& sName, const QString& sTarget, const TReportItem* poRow) {
                return oBook.Field(sName, sTarget, poRow, oView.Model(), oBook.ListedAt());
            });
        const TViewDesign& view = ViewTable()[size_t(iView)];
        DesignView(oView, view, QString());
        if (!bDetails && view.eOptions == TOptionSet::ProcessViews) {
            // Today's process views searched four columns.
            oView.ClearDesigns();
            oView.DesignAddIndex(QString::fromUtf8(view.sGroupIndex))
                ->SetTitle(QString::fromUtf8(view.sGroupTitle));
            oView.DesignItem()->SetTitle(QString::fromUtf8(view.sTitle));
            oView.DesignItem()->SetDescription(QString::fromUtf8(view.sDescription));
            oView.DesignItem()->SetIndex(QString());
            for (const char* s : {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"})
                oView.DesignAddSearch(QString::fromUtf8(s));
            oView.ApplyDesign();
        }
        oView.Search(QStringLiteral("**"));
        for (const TServer& srv : Servers())
            Arrive(srv);
    }

    // One server's listing, as the screen takes it.
    void Arrive(const TServer& srv)
    {
        if (bDetails)
            oView.UpdateRows(srv.sName, ReportRows(oBook.Take(srv.sName, srv.sDetails, kNow)));
        else
            oView.UpdateData(srv.sName, QuoteListingNames(srv.sToday), true);
        oView.RefreshFilter(true);
    }
    const TServer& First() const { return Servers()[size_t(oView.DataTarget(0).mid(3).toInt())]; }

    TReportView oView;
    TSessionBook oBook;
    bool bDetails;
};

void RunUpdate(benchmark::State& state, int iView, const QString& sSearch = QString())
{
    TScreen screen(state.range(0) != 0, iView);
    if (!sSearch.isEmpty())
        screen.oView.Search(sSearch);
    state.counters["rss_MB"] = StatusMegabytes("VmRSS");
    for (auto _ : state)
        screen.Arrive(screen.First());
    state.counters["rows"] = double(screen.oView.DataCount());
    state.counters["shown"] = double(screen.oView.FilterList().size());
}

void BM_Update(benchmark::State& state) { RunUpdate(state, 2); }
void BM_UpdateSearch(benchmark::State& state) { RunUpdate(state, 2, kRarePattern); }
void BM_UpdateByUser(benchmark::State& state) { RunUpdate(state, 3); }
void BM_SessionView(benchmark::State& state) { RunUpdate(state, 0); }

void BM_UpdateReport(benchmark::State& state)
{
    TScreen screen(state.range(0) != 0, 2);
    for (auto _ : state) {
        state.PauseTiming();
        const TServer& srv = screen.First();
        std::vector<QStringList> rows = srv.Rows;
        const QString sText = QuoteListingNames(srv.sToday);
        state.ResumeTiming();
        if (screen.bDetails)
            screen.oView.UpdateRows(srv.sName, std::move(rows));
        else
            screen.oView.UpdateData(srv.sName, sText, true);
        screen.oView.RefreshFilter(true);
    }
    state.counters["rows"] = double(screen.oView.DataCount());
}

void BM_Search(benchmark::State& state)
{
    TScreen screen(state.range(0) != 0, 2);
    bool bOther = false;
    for (auto _ : state) {
        screen.oView.Search((bOther = !bOther) ? kOtherRarePattern : kRarePattern);
        benchmark::DoNotOptimize(screen.oView.FilterList().size());
    }
    state.counters["shown"] = double(screen.oView.FilterList().size());
    state.counters["entries"] = double(screen.oView.DisplayList().Count());
}

void SideBySide(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Update)->Apply(SideBySide);
BENCHMARK(BM_UpdateSearch)->Apply(SideBySide);
BENCHMARK(BM_UpdateByUser)->Apply(SideBySide);
BENCHMARK(BM_UpdateReport)->Apply(SideBySide);
BENCHMARK(BM_Search)->Apply(SideBySide);
BENCHMARK(BM_SessionView)->Apply(SideBySide);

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
