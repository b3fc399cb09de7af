// The road of one listing with the real plug-in on the local computer:
// "Start", progress, the log, the rows in all six views, and the search.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "PluginExecuteUnit.h"
#include "ProgramFolderUnit.h"
#include "ScreensFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {
class ListingRoadTest : public ScreensFixture {
protected:
    // Lists the typed names through "Start" and waits for the end of the listing.
    void ListThrough(const QString& sNames)
    {
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(sNames);
        QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"),
                          Qt::LeftButton);
        ASSERT_TRUE(WaitFor([this] {
            return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled();
        })) << "the listing never ended";
    }
};

struct ViewRow {
    const char* group; // group level: index column, title, picture
    const char* groupTitle;
    const char* groupImage;
    const char* title; // entry design
    const char* description;
    const char* index;
    const char* image;
    QStringList search;
    // The worked example SRV1, notepad.exe, 2, alice as the view shows it
    // (its listing has no owners).
    const char* exampleGroup;
    const char* exampleTitle;
    const char* exampleDescription;
    // The group level's description, and a second group level, where the
    // view has them.
    const char* groupDescription = "";
    const char* subGroup = nullptr;
    const char* subGroupTitle = nullptr;
    const char* subGroupImage = nullptr;
};

// A session's entry: its number, kind, state and client, then its times and
// load; the example has no details, which leave their sections out.
#define SESSION_DESCRIPTION                                                                        \
    "Session ID: $!SESSION_ID!$$, !KIND!$$, !STATE_TEXT!$$, !CLIENT!$\r\n$!SESSION_DETAILS!$"

const ViewRow Views[] = {
    {"COMPUTER",
     "$!COMPUTER!$",
     "/ImageList/Computer.png",
     "$!USER_NAME!$",
     SESSION_DESCRIPTION,
     "SESSION_ID",
     "/ImageList/User.png",
     {"COMPUTER", "USER_NAME", "SESSION_ID", "SESSION_WORDS"},
     "SRV1",
     "alice",
     "Session ID: 2\r\n"},
    {"USER_NAME",
     "$!USER_NAME!$",
     "/ImageList/User.png",
     "$!COMPUTER!$",
     SESSION_DESCRIPTION,
     "COMPUTER",
     "/ImageList/Computer.png",
     {"USER_NAME", "COMPUTER", "SESSION_ID", "SESSION_WORDS"},
     "alice",
     "SRV1",
     "Session ID: 2\r\n",
     "$!USER_TOTAL!$"},
    {"COMPUTER",
     "$!COMPUTER!$",
     "/ImageList/Computer.png",
     "$!PROCESS_NAME!$",
     "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)\r\n$PID !PROCESS_ID!$$, owner !OWNER!$",
     "",
     "/ImageList/Process.png",
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME", "SESSION_WORDS", "PROCESS_ID",
      "OWNER"},
     "SRV1",
     "notepad.exe",
     "alice (Session ID: 2)\r\nPID 3120"},
    {"USER_NAME",
     "$!USER_NAME!$",
     "/ImageList/User.png",
     "$!PROCESS_NAME!$",
     "$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$$, PID !PROCESS_ID!$$, owner !OWNER!$",
     "",
     "/ImageList/Process.png",
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME", "SESSION_WORDS", "PROCESS_ID",
      "OWNER"},
     "alice",
     "notepad.exe",
     "SRV1\r\nSession ID:2, PID 3120",
     "$!USER_TOTAL!$"},
    {"PROCESS_NAME",
     "$!PROCESS_NAME!$",
     "/ImageList/Process.png",
     "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
     "$!COMPUTER!$\r\n$!PROCESS_NAME!$$, PID !PROCESS_ID!$$, owner !OWNER!$",
     "",
     "/ImageList/User.png",
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME", "SESSION_WORDS", "PROCESS_ID",
      "OWNER"},
     "notepad.exe",
     "alice (Session ID:2)",
     "SRV1\r\nnotepad.exe, PID 3120"},
    // The sessions by state, then server; a row without details has none.
    {"STATE",
     "$!STATE_GROUP!$",
     "/ImageList/Network.png",
     "$!USER_NAME!$",
     SESSION_DESCRIPTION,
     "SESSION_ID",
     "/ImageList/User.png",
     {"COMPUTER", "USER_NAME", "SESSION_ID", "SESSION_WORDS"},
     "no state",
     "alice",
     "Session ID: 2\r\n",
     "",
     "COMPUTER",
     "$!COMPUTER!$",
     "/ImageList/Computer.png"},
};

QString OwnProcessName()
{
    QFile comm(QStringLiteral("/proc/self/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(comm.readAll()).trimmed();
}
} // namespace

TEST_F(ListingRoadTest, OneListingOfLocalHostThroughAllSixViews)
{
    StartProgram();
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("LocalHost"));
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));
    EXPECT_TRUE(Child<QLabel>(ExecuteFrame, "StatusLabel")->isVisibleTo(ExecuteFrame));
    EXPECT_EQ(Child<QLabel>(ExecuteFrame, "StatusLabel")->text(),
              QStringLiteral("Connecting to servers..."));
    EXPECT_FALSE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());

    ASSERT_TRUE(
        WaitFor([this] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); }));
    EXPECT_EQ(Child<QLabel>(ExecuteFrame, "StatusLabel")->text(),
              QStringLiteral("Getting List - 100% Complete"));
    EXPECT_FALSE(Child<QLabel>(ExecuteFrame, "StatusLabel")->isVisibleTo(ExecuteFrame));
    EXPECT_FALSE(ExecuteFrame->RefreshNeeded());
    EXPECT_EQ(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")),
              QStringList{"LocalHost - Operation Complete"});
    EXPECT_EQ(ColumnValues(Child<TReportView>(ExecuteFrame, "LogReportView"), "ERROR"),
              QStringList{"FALSE"});

    TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
    const QStringList computers = ColumnValues(report, "COMPUTER");
    ASSERT_GT(computers.size(), 1);
    EXPECT_EQ(computers.count(QStringLiteral("LocalHost")), computers.size());
    EXPECT_TRUE(ColumnValues(report, "USER_NAME").contains(QStringLiteral("System")));
    const int iRows = report->DataCount();

    // The worked example, filed under its own target, shows in every view as
    // the templates give it.
    report->AddData(QStringLiteral("SRV1"), QStringLiteral("SRV1,notepad.exe,3120,2,alice\r\n"),
                    false);
    report->RefreshFilter(true);
    for (int i = int(std::size(Views)) - 1; i >= 0; --i) {
        SCOPED_TRACE(Child<QComboBox>(ExecuteFrame, "ViewComboBox")->itemText(i).toStdString());
        const ViewRow& v = Views[i];
        Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(i);
        const QList<TDesignItem*>& designs = report->DesignList();
        ASSERT_EQ(designs.size(), v.subGroup ? 3 : 2);
        EXPECT_EQ(designs[0]->Index(), v.group);
        EXPECT_EQ(designs[0]->Title(), v.groupTitle);
        EXPECT_EQ(designs[0]->Description(), v.groupDescription);
        EXPECT_EQ(designs[0]->ImagePath(), ProgramFolder() + v.groupImage);
        if (v.subGroup) {
            EXPECT_EQ(designs[1]->Index(), v.subGroup);
            EXPECT_EQ(designs[1]->Title(), v.subGroupTitle);
            EXPECT_EQ(designs[1]->ImagePath(), ProgramFolder() + v.subGroupImage);
        }
        const TDesignItem* entry = designs.last();
        EXPECT_EQ(entry->Title(), v.title);
        EXPECT_EQ(entry->Description(), v.description);
        EXPECT_EQ(entry->Index(), v.index);
        EXPECT_EQ(entry->ImagePath(), ProgramFolder() + v.image);
        EXPECT_EQ(report->DesignSearchList(), v.search);
        EXPECT_TRUE(QFile::exists(entry->ImagePath()));
        EXPECT_TRUE(QFile::exists(designs[0]->ImagePath()));

        const QStringList titles = ShownTitles(report);
        const QStringList descriptions = ShownDescriptions(report);
        const int iGroup = int(titles.indexOf(v.exampleGroup));
        ASSERT_GE(iGroup, 0);
        // The example's entry is the one under its group with its title.
        bool bFound = false;
        for (int k = iGroup + 1; k < titles.size() && !bFound; ++k)
            bFound = titles[k] == v.exampleTitle && descriptions[k] == v.exampleDescription;
        EXPECT_TRUE(bFound);
    }
    report->DeleteData(QStringLiteral("SRV1"));
    EXPECT_EQ(report->DataCount(), iRows);

    // Searching narrows: in a process view our own process is found by name.
    const QString sOwn = OwnProcessName();
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    const qsizetype iAll = report->FilterList().size();
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(sOwn);
    const QStringList found = ShownTitles(report);
    EXPECT_LT(found.size(), iAll);
    EXPECT_TRUE(found.contains(sOwn));
    EXPECT_EQ(found.first(), QStringLiteral("LocalHost"));
    // ...but not in a session view, which does not search process names.
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(0);
    EXPECT_TRUE(Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->Text().isEmpty())
        << "a new view starts without search";
    EXPECT_EQ(report->SearchPattern(), QStringLiteral("**"));
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(sOwn);
    EXPECT_FALSE(ShownTitles(report).contains(sOwn));
    // Changing the view empties the search and shows every entry again.
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    EXPECT_TRUE(Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->Text().isEmpty());
    EXPECT_EQ(report->FilterList().size(), iAll);
}

TEST_F(ListingRoadTest, ErrorAnswersAreLoggedWithThePluginsWordsAndLeaveTheRows)
{
    StartProgram();
    // A name beginning with "-" is refused by the plug-in before anything runs.
    ListThrough(QStringLiteral("localhost, -bad"));
    const QStringList lines = ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView"));
    ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
    const QString sError = lines.filter(QStringLiteral("-bad")).value(0);
    EXPECT_TRUE(sError.startsWith(QStringLiteral("-bad - "))) << sError.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("localhost - Operation Complete")));
    // The failed computer adds no row; the other's rows are in.
    const QStringList computers =
        ColumnValues(Child<TReportView>(ExecuteFrame, "ReportView"), "COMPUTER");
    EXPECT_FALSE(computers.contains(QStringLiteral("-bad")));
    EXPECT_GT(computers.count(QStringLiteral("localhost")), 0);

    // The log's search finds the error line by its flag.
    Child<TCaptionEdit>(ExecuteFrame, "LogSearchEdit")->SetText(QStringLiteral("TRUE"));
    EXPECT_EQ(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")), QStringList{sError});
    // A new operation empties the log and its search.
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "RefreshButton"), Qt::LeftButton);
    EXPECT_TRUE(Child<TCaptionEdit>(ExecuteFrame, "LogSearchEdit")->Text().isEmpty());
    EXPECT_TRUE(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")).isEmpty());
    ASSERT_TRUE(
        WaitFor([this] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); }));
}

TEST_F(ListingRoadTest, CloseDuringAListingStopsItsEvents)
{
    StartProgram();
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("LocalHost, localhost, ,"));
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "CloseButton"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
    // Nothing of the cancelled work may arrive any more.
    QTest::qWait(500);
    EXPECT_TRUE(ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView")).isEmpty());
    EXPECT_EQ(Child<TReportView>(ExecuteFrame, "ReportView")->DataCount(), 0);
    EXPECT_FALSE(Child<QLabel>(ExecuteFrame, "StatusLabel")->isVisibleTo(ExecuteFrame));
}

TEST_F(ListingRoadTest, TheOptionRowFollowsTheSelectionAfterEveryRebuild)
{
    StartProgram();
    ListThrough(QStringLiteral("LocalHost"));
    TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
    EXPECT_FALSE(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->isEnabled());

    // Two answers in one listing (the empty name is the local computer too):
    // a tick made between them stays through the second, whose rows are the
    // same sessions, and the option row stays with it.
    TPluginExecuteOnData original = Child<TPluginExecute>(ExecuteFrame, "PluginExecute")->OnData;
    int iAnswers = 0;
    bool bEnabledBetween = false;
    Child<TPluginExecute>(ExecuteFrame, "PluginExecute")->OnData =
        [&](TPluginExecute* s, const QString& a, const QString& c, const QString& d) {
            original(s, a, c, d);
            if (++iAnswers == 1) {
                Tick(report, 1);
                bEnabledBetween =
                    Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->isEnabled();
            }
        };
    ListThrough(QStringLiteral("LocalHost,,"));
    Child<TPluginExecute>(ExecuteFrame, "PluginExecute")->OnData = original;
    EXPECT_EQ(iAnswers, 2);
    EXPECT_TRUE(bEnabledBetween);
    EXPECT_EQ(report->GetSelectedCount(), 1);
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->isEnabled());
    EXPECT_TRUE(Child<QComboBox>(ExecuteFrame, "OptionComboBox")->isEnabled());
}

TEST_F(ListingRoadTest, ACommandOnNothingReturnsToIdleAtOnce)
{
    StartProgram();
    ListThrough(QStringLiteral("LocalHost"));
    for (const char* option : {"kill", "reset", "logoff", "send"}) {
        SCOPED_TRACE(option);
        const QString s = QString::fromUtf8(option);
        if (s == "kill")
            ExecuteFrame->DoKillProcess();
        if (s == "reset")
            ExecuteFrame->DoResetSession();
        if (s == "logoff")
            ExecuteFrame->DoLogoffSession();
        if (s == "send")
            ExecuteFrame->SendMessage(QStringLiteral("hello"));
        EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
        EXPECT_FALSE(Child<QLabel>(ExecuteFrame, "StatusLabel")->isVisibleTo(ExecuteFrame));
    }
    // A listing with no computer at all ends at once too.
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(QString());
    ExecuteFrame->RefreshList(true);
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
    EXPECT_FALSE(ExecuteFrame->RefreshNeeded());
}

TEST_F(ListingRoadTest, ACommandCuttingAListingShortListsAgain)
{
    StartProgram();
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("LocalHost"));
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"), Qt::LeftButton);
    // Before any answer: the kill on nothing cancels the listing, which then
    // starts again and keeps the search text.
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(QStringLiteral("System"));
    ExecuteFrame->DoKillProcess();
    EXPECT_TRUE(ExecuteFrame->RefreshNeeded());
    EXPECT_FALSE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
    ASSERT_TRUE(
        WaitFor([this] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); }));
    EXPECT_FALSE(ExecuteFrame->RefreshNeeded());
    EXPECT_EQ(Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->Text(), QStringLiteral("System"));
    EXPECT_GT(Child<TReportView>(ExecuteFrame, "ReportView")->DataCount(), 0);
}
