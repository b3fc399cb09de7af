// What the sessions' details ask of the report: rows handed over split, texts
// that rows share matched as their own copies would be, fields computed
// outside the rows, and a selection made in one pass.
#include "ReportFixtures.h"

#include <gtest/gtest.h>

using namespace ReportFixtures;

namespace {
const QString kHeader = QStringLiteral("COMPUTER, PROCESS_NAME, SESSION_ID, WORDS\r\n");

// 300 sessions of 3 processes on two computers, each session's words one
// text shared by its rows (more than the search's caches hold), the rows of
// the sessions interleaved as a server lists them.
std::vector<QStringList> SharedRows(const QString& sComputer)
{
    std::vector<QString> words;
    for (int s = 0; s < 300; ++s)
        words.push_back(QStringLiteral("w%1 %2").arg(s).arg(s % 3 ? "active" : "disconnected"));
    std::vector<QStringList> rows;
    for (int r = 0; r < 900; ++r)
        rows.push_back({sComputer, QStringLiteral("p%1").arg(r), QString::number(r % 300),
                        words[size_t(r % 300)]});
    return rows;
}

QString AsText(const std::vector<QStringList>& Rows)
{
    QString sText = kHeader;
    for (const QStringList& row : Rows)
        sText += row.join(u',') + QStringLiteral("\r\n");
    return sText;
}

QStringList ShownRows(const TReportModel& Report)
{
    QStringList shown;
    for (int i = 0; i < Report.FilterList().size(); ++i) {
        const TDisplayItem* e = Report.FilterList().ReverseItem(i);
        shown.append(e->ReportItem()->sRows.join(u'|'));
    }
    return shown;
}

void ProcessView(TReportModel& Report)
{
    SetView(Report, QStringLiteral("COMPUTER"), QString(),
            {QStringLiteral("PROCESS_NAME"), QStringLiteral("WORDS")});
}
} // namespace

TEST(ReportDetails, SharedTextsAreMatchedAsTheirOwnCopiesWould)
{
    TReportModel shared, copied;
    for (TReportModel* report : {&shared, &copied}) {
        report->AddData(QString(), kHeader, true);
        ProcessView(*report);
    }
    for (const char* sComputer : {"SRV1", "SRV2"}) {
        shared.UpdateRows(sComputer, SharedRows(sComputer));
        copied.UpdateData(sComputer, AsText(SharedRows(sComputer)), true);
    }
    for (const char* sPattern :
         {"**", "*disconnected*", "*w1*", "*w29? a*", "*p8*", "*w299 *", "*nothing*"}) {
        SCOPED_TRACE(sPattern);
        shared.Search(QString::fromUtf8(sPattern));
        copied.Search(QString::fromUtf8(sPattern));
        EXPECT_EQ(ShownRows(shared), ShownRows(copied));
        EXPECT_FALSE(ShownRows(shared).isEmpty() && QByteArray(sPattern) != "*nothing*");
    }
}

TEST(ReportDetails, RowsHandedOverSplitKeepTheirEntriesAsTextDoes)
{
    TReportModel report;
    report.AddData(QString(), kHeader, true);
    ProcessView(report);
    report.UpdateRows("SRV1", SharedRows("SRV1"));
    report.Search(QStringLiteral("*w7 *"));
    ASSERT_EQ(report.FilterList().size(), 4); // the group and three processes
    TDisplayItem* e = report.FilterList().ReverseItem(2);
    report.ToggleSelection(e);
    report.UpdateRows("SRV1", SharedRows("SRV1"));
    ASSERT_EQ(report.GetSelectedCount(), 1);
    EXPECT_EQ(report.GetSelection(0), e) << "the same row: the same entry, ticked";
    EXPECT_EQ(report.DataCount(), 900);
    // Values beyond the header are dropped, missing ones empty.
    report.UpdateRows("SRV2", {{"SRV2", "x", "1", "w", "surplus"}, {"SRV2", "y"}});
    EXPECT_EQ(report.DataItem(900)->sRows, (QStringList{"SRV2", "SRV2", "x", "1", "w"}));
    EXPECT_EQ(report.DataItem(901)->sRows, (QStringList{"SRV2", "SRV2", "y", "", ""}));
}

TEST(ReportDetails, AFieldOutsideTheHeaderIsAskedOfTheSource)
{
    TReportModel report;
    report.AddData(QStringLiteral("SRV1"), kHeader + QStringLiteral("SRV1,bash,7,w\r\n"), true);
    const TReportItem* row = report.DataItem(0);
    const QString sTemplate = QStringLiteral("$!PROCESS_NAME!$$ (!LOAD!)$");
    EXPECT_EQ(report.ExpandTemplate(sTemplate, "SRV1", row), QStringLiteral("bash"));
    report.SetFieldSource([](const QString& sName, const QString& sTarget, const TReportItem* r) {
        return sName + u'@' + sTarget + u'#' + r->Value(3);
    });
    EXPECT_EQ(report.ExpandTemplate(sTemplate, "SRV1", row), QStringLiteral("bash (LOAD@SRV1#7)"))
        << "the header's own columns stay the header's";
    EXPECT_EQ(report.ExpandTemplate(sTemplate, "SRV1", nullptr), QString());
}

TEST(ReportDetails, SelectLeavesTicksTheWantedShownLeavesOnly)
{
    TReportModel report;
    report.AddData(QString(), kHeader, true);
    ProcessView(report);
    report.UpdateRows("SRV1", SharedRows("SRV1"));
    report.ToggleSelection(report.FilterList().ReverseItem(0)); // the whole group
    ASSERT_EQ(report.GetSelectedCount(), 900);
    report.Search(QStringLiteral("*disconnected*"));
    auto wanted = [](const TDisplayItem* e) {
        return e->ReportItem()->Value(3).toInt() % 2 == 0; // even sessions
    };
    report.SelectLeaves(wanted);
    // Of the 100 disconnected sessions (every third), the 50 even ones, three
    // processes each; nothing the search hides, and no group.
    EXPECT_EQ(report.GetSelectedCount(), 150);
    for (int i = 0; i < report.GetSelectedCount(); ++i) {
        const TDisplayItem* e = report.GetSelection(i);
        EXPECT_TRUE(e->MatchFlag() && !e->HasChildren() && wanted(e));
    }
    EXPECT_FALSE(report.FilterList().ReverseItem(0)->Selected());
}
