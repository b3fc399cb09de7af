// The session screen's own rules: the listing's names read into the report
// as one value each, log lines, the option list by view, and the message
// entry screen. The shared tables and readers are tested in tests/session.
#include "ActionRequest.h"
#include "CaptionEditUnit.h"
#include "ExecuteFrameUnit.h"
#include "ReportFieldUnit.h"
#include "ScreensFixture.h"
#include "SendMessageFrameUnit.h"
#include "SimulatedServer.h"
#include "session/ListingAnswerUnit.h"
#include "vantor/ActionPlugin.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {
class ExecuteFrameTest : public ScreensFixture {};
} // namespace

// Each row is passed through QuoteListingNames and then read by a report, as a listing would be. A
// row with more commas than columns must give the surplus to the process name:
// "S,x,1,0,System,77,4,mallory" has eight parts for five columns, so the name takes four of them
// and 77 and 4 remain the ids. A backslash is an escape only inside a quoted value; in a bare name
// such as a\b it stays as it is.
TEST(ListingAnswer, NamesWithCommasAndQuotesStayOneValue)
{
    struct Case {
        const char* name;
        const char* row;
        QStringList values; // PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME
    } cases[] = {
        {"plain", "S,bash,12,3,alice", {"bash", "12", "3", "alice"}},
        {"commas forging a row",
         "S,x,1,0,System,77,4,mallory",
         {"x,1,0,System", "77", "4", "mallory"}},
        {"leading double quote", "S,\"a,12,3,alice", {"\"a", "12", "3", "alice"}},
        {"backslash", "S,a\\b,12,3,alice", {"a\\b", "12", "3", "alice"}},
        {"marker in the name", "S,ERROR:x,9,3,bob", {"ERROR:x", "9", "3", "bob"}},
        {"user name quoted by the plug-in",
         "srv,bash,4242,7,\"a,812,0,b\"",
         {"bash", "4242", "7", "a,812,0,b"}},
        {"both names quoted", "S,\"x,\\\"y\",5,1,\"u\\\\v\"", {"x,\"y", "5", "1", "u\\v"}},
        {"blanks trimmed as before", "S, sp ace ,5,0,System", {"sp ace", "5", "0", "System"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportView report;
        // The row "next" after the tested one shows that a stray quote in a name does not swallow
        // the line break and the row behind it.
        const QString sText =
            QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n") +
            QString::fromUtf8(c.row) + QStringLiteral("\r\nS,next,2,0,System\r\n");
        report.AddData(QStringLiteral("S"), QuoteListingNames(sText), true);
        ASSERT_EQ(report.DataCount(), 2);
        QStringList values;
        // COMPUTER stands first in the header, so columns 2 to 5 are PROCESS_NAME to USER_NAME,
        // the order of the expected values.
        for (int i = 2; i <= 5; ++i)
            values.append(report.DataItem(0)->Value(i));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(report.DataItem(1)->Value(2), QStringLiteral("next"));
    }
}

// The plug-in's listing of a server whose user name holds commas, read as
// the session screen reads it, and the kill built from the row the report
// shows reaches the process that was listed.
TEST(ListingAnswer, UserNameWithCommasEndToEndThroughTheSimulatedServer)
{
    vantor::test::TSimProvider provider;
    ts::TSessionRecord session;
    session.SessionId = 7;
    // Read without its quotes, this name would supply the process id 812 and the session id 0,
    // which belong to a process that exists below. A misread row would thus kill init and not just
    // fail.
    session.UserName = "a,812,0,b";
    provider.State.Sessions = {session};
    auto process = [](uint32_t Session, uint32_t Pid, const char* Name) {
        ts::TProcessRecord record;
        record.SessionId = Session;
        record.ProcessId = Pid;
        record.ProcessName = Name;
        return record;
    };
    provider.State.Processes = {process(7, 4242, "bash"), process(0, 812, "init")};
    vantor::TActionRequest request("srv", provider);
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1);
    // The answer is copied into a string of its own here, because output is handed to Execute
    // again for the kill.
    const QString sAnswer = QString::fromUtf8(output);
    // The line breaks on both sides pin the match to a whole row, with the quotes set by the
    // listing itself and not by QuoteListingNames.
    EXPECT_TRUE(sAnswer.contains(QStringLiteral("\r\nsrv,bash,4242,7,\"a,812,0,b\"\r\n")))
        << output;

    TReportView report;
    // The header alone sets up the columns and adds no row; the server's answer then comes in
    // through UpdateData. The count of 2 below is therefore just the two processes.
    report.AddData(QString(), QString::fromUtf8(VANTOR_LISTING_HEADER), true);
    report.UpdateData(QStringLiteral("srv"), QuoteListingNames(sAnswer), true);
    ASSERT_EQ(report.DataCount(), 2);
    const TReportItem* row = report.DataItem(0);
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_PROCESS_ID), QStringLiteral("4242"));
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_SESSION_ID), QStringLiteral("7"));
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_USER_NAME), QStringLiteral("a,812,0,b"));
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_PROCESS_NAME), QStringLiteral("bash"));

    // The values of the listing request are cleared first, so that the kill carries nothing but
    // the process id taken from the report's row.
    request.Clear();
    request.SetValue(u"PROCESS_ID",
                     FieldOf(&report, row, VANTOR_COLUMN_PROCESS_ID).toStdU16String());
    ASSERT_EQ(request.Execute(u"KILL_PROCESS", output), 1);
    // Exactly one recorded call, with 4242 and not 812, proves that the id survived the way from
    // listing to report to request.
    ASSERT_EQ(provider.State.Calls.size(), 1u);
    EXPECT_EQ(provider.State.Calls[0].iId, 4242u);
}

// Here the row has eight parts for five columns, and two free-text columns stand side by side.
// USER_NAME takes just "mallory", while PROCESS_NAME takes the three surplus commas and becomes
// "x,1,0,System"; the last two parts are still COMPUTER and SESSION_ID.
TEST(ListingAnswer, QuotingFollowsTheColumnNamesInAnyOrder)
{
    // The same protection when a header puts its columns elsewhere.
    TReportView report;
    report.AddData(QStringLiteral("S"),
                   QuoteListingNames(QStringLiteral("PROCESS_ID, USER_NAME, PROCESS_NAME, "
                                                    "COMPUTER, SESSION_ID\r\n"
                                                    "77,mallory,x,1,0,System,S,4\r\n")),
                   true);
    ASSERT_EQ(report.DataCount(), 1);
    const TReportItem* row = report.DataItem(0);
    EXPECT_EQ(FieldOf(&report, row, "PROCESS_NAME"), QStringLiteral("x,1,0,System"));
    EXPECT_EQ(FieldOf(&report, row, "PROCESS_ID"), QStringLiteral("77"));
    EXPECT_EQ(FieldOf(&report, row, "USER_NAME"), QStringLiteral("mallory"));
    EXPECT_EQ(FieldOf(&report, row, "COMPUTER"), QStringLiteral("S"));
    EXPECT_EQ(FieldOf(&report, row, "SESSION_ID"), QStringLiteral("4"));
    // A column the header lacks gives an empty value, not a neighbour's.
    EXPECT_TRUE(FieldOf(&report, row, "NO_SUCH_COLUMN").isEmpty());

    // A value of another column that the plug-in quoted stays one value too.
    TReportView other;
    // The comma in the computer name must not count as surplus: the row splits at the two commas
    // outside the quotes, which gives three values for three columns.
    other.AddData(QStringLiteral("s,1"),
                  QuoteListingNames(QStringLiteral("COMPUTER, PROCESS_ID, USER_NAME\r\n"
                                                   "\"s,1\",5,\"a,b\"\r\n")),
                  true);
    ASSERT_EQ(other.DataCount(), 1);
    EXPECT_EQ(FieldOf(&other, other.DataItem(0), "COMPUTER"), QStringLiteral("s,1"));
    EXPECT_EQ(FieldOf(&other, other.DataItem(0), "PROCESS_ID"), QStringLiteral("5"));
    EXPECT_EQ(FieldOf(&other, other.DataItem(0), "USER_NAME"), QStringLiteral("a,b"));
}

// Blanks at either end of a line are dropped, but double blanks, commas, quotes and backslashes
// inside it must come through unchanged, although the report reads its data as separated values.
TEST_F(ExecuteFrameTest, LogLinesKeepTheirWordsWhole)
{
    StartProgram();
    TExecuteFrame* f = ExecuteFrame;
    f->AddLog(false, QStringLiteral("  SRV1 - Operation Complete  "));
    f->AddLog(true, QStringLiteral("SRV2 -  Could not connect, host \"x\" said: no\\way"));
    f->AddLog(false, QStringLiteral("two  blanks"));
    EXPECT_EQ(ShownTitles(Child<TReportView>(f, "LogReportView")),
              (QStringList{"SRV1 - Operation Complete",
                           "SRV2 -  Could not connect, host \"x\" said: no\\way", "two  blanks"}));
    // The first argument of AddLog ends up in the ERROR column as TRUE or FALSE, one value for
    // each of the three lines in the order they were added.
    EXPECT_EQ(ColumnValues(Child<TReportView>(f, "LogReportView"), "ERROR").mid(0, 3),
              (QStringList{"FALSE", "TRUE", "FALSE"}));
    // Only the failure has a picture of its own; the others show the design's.
    const QStringList oPictures =
        ColumnValues(Child<TReportView>(f, "LogReportView"), "PICTURE").mid(0, 3);
    // Stops the test before the indexing below if a line is missing, since reading past the end of
    // the list would abort the whole program.
    ASSERT_EQ(oPictures.size(), 3);
    EXPECT_TRUE(oPictures[0].isEmpty());
    EXPECT_TRUE(oPictures[1].endsWith(QStringLiteral("/ImageList/Error.png")));
    EXPECT_TRUE(oPictures[2].isEmpty());
    for (const QString& sTime : ColumnValues(Child<TReportView>(f, "LogReportView"), "TIME"))
        EXPECT_FALSE(sTime.isEmpty());
    // Every line shows its time below its message.
    EXPECT_EQ(ShownDescriptions(Child<TReportView>(f, "LogReportView")).value(0),
              ColumnValues(Child<TReportView>(f, "LogReportView"), "TIME").value(0));

    f->ClearLog();
    EXPECT_TRUE(ShownTitles(Child<TReportView>(f, "LogReportView")).isEmpty());
}

// New lines come at the bottom: a log shown at its end follows them, one the
// administrator scrolled back in stays where it is.
TEST_F(ExecuteFrameTest, TheLogFollowsNewLinesUnlessScrolledBack)
{
    StartProgram();
    TExecuteFrame* f = ExecuteFrame;
    TReportView* log = Child<TReportView>(f, "LogReportView");
    for (int i = 0; i < 60; ++i)
        f->AddLog(i % 3 == 0, QStringLiteral("SRV%1 - line").arg(i));
    // Without anything to scroll, the position and its maximum would be equal whatever the log
    // does, and the checks below would prove nothing.
    ASSERT_GT(log->MaxPosition(), 0) << "the lines fit the view: nothing to follow";
    EXPECT_EQ(log->Position(), log->MaxPosition());
    f->AddLog(false, QStringLiteral("SRV60 - line"));
    EXPECT_EQ(log->Position(), log->MaxPosition());

    QScrollBar* bar = log->findChild<QScrollBar*>();
    ASSERT_TRUE(bar);
    // Moving the bar's value stands for the administrator scrolling back; 5 is well short of the
    // end.
    bar->setValue(5);
    f->AddLog(true, QStringLiteral("SRV61 - line"));
    EXPECT_EQ(log->Position(), 5);
    // Shows that 5 is not itself the end, where a log that follows new lines would pass the check
    // above too.
    EXPECT_LT(log->Position(), log->MaxPosition());
}

TEST_F(ExecuteFrameTest, OptionsByView)
{
    StartProgram();
    TExecuteFrame* f = ExecuteFrame;
    const QStringList sessions{"Send Message", "Reset Session", "Logoff Session"};
    // View 0 comes last so that it is reached by a real change: a combo box set to the index it
    // already has emits no change signal, and the option list would not be rebuilt.
    for (int i : {1, 2, 3, 4, 5, 0}) {
        Child<QComboBox>(f, "ViewComboBox")->setCurrentIndex(i);
        QStringList items;
        for (int k = 0; k < Child<QComboBox>(f, "OptionComboBox")->count(); ++k)
            items.append(Child<QComboBox>(f, "OptionComboBox")->itemText(k));
        // The condition covers views 0, 1 and 5, the session views; 2, 3 and 4 list processes and
        // offer only the kill.
        EXPECT_EQ(items, i < 2 || i == 5 ? sessions : QStringList{"Kill Process"});
        EXPECT_EQ(Child<QComboBox>(f, "OptionComboBox")->currentIndex(), 0);
        // No entry is ticked in this test, so there is nothing to apply an option to and the box
        // stays disabled in each view.
        EXPECT_FALSE(Child<QComboBox>(f, "OptionComboBox")->isEnabled());
    }
    EXPECT_EQ(Child<QComboBox>(f, "ViewComboBox")->count(), 6);
    EXPECT_EQ(Child<QComboBox>(f, "ViewComboBox")->itemText(0),
              QStringLiteral("Session View; Group By Server"));
    EXPECT_EQ(Child<QComboBox>(f, "ViewComboBox")->itemText(4),
              QStringLiteral("Process View; Group By Process"));
    EXPECT_EQ(Child<QComboBox>(f, "ViewComboBox")->itemText(5),
              QStringLiteral("Session View; Group By State"));
}

TEST_F(ExecuteFrameTest, ToolRowHasTheLayoutsWidthsAndEveryViewNameFits)
{
    StartProgram();
    // The widths are read from the laid-out widgets, so the screen has to be shown before they are
    // measured.
    ShowFrame(ExecuteFrame);
    QComboBox* views = Child<QComboBox>(ExecuteFrame, "ViewComboBox");
    EXPECT_EQ(Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->width(), 241);
    EXPECT_EQ(views->width(), 186);
    QStyleOptionComboBox option;
    option.initFrom(views);
    option.rect = views->rect();
    // The style is asked for the part of the box that holds text, which is narrower than the 186
    // pixels of the whole widget because of the frame and the arrow. A longer view name or another
    // font fails here before it is cut off on screen.
    const int iTextWidth =
        views->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, views)
            .width();
    for (int i = 0; i < views->count(); ++i)
        EXPECT_LE(views->fontMetrics().horizontalAdvance(views->itemText(i)), iTextWidth)
            << views->itemText(i).toStdString();
}

// Goes through the message screen twice, first cancelled and then confirmed, and checks after each
// what the session screen received and that the box is empty again.
TEST_F(ExecuteFrameTest, MessageScreenSendsTheTypedTextWithItsLineBreaks)
{
    StartProgram();
    TSendMessageFrame* m = SendMessageFrame;
    ShowFrame(ExecuteFrame);
    ExecuteFrame->UpdateOptions();
    // With nothing ticked the option row is disabled, so the test enables both controls by hand.
    // Index 0 is "Send Message" in the session view, and executing it leads to the message screen.
    Child<QComboBox>(ExecuteFrame, "OptionComboBox")->setEnabled(true);
    Child<QPushButton>(ExecuteFrame, "OptionExecuteButton")->setEnabled(true);
    Child<QComboBox>(ExecuteFrame, "OptionComboBox")->setCurrentIndex(0);
    QTest::mouseClick(Child<QPushButton>(ExecuteFrame, "OptionExecuteButton"), Qt::LeftButton);
    ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(m));

    struct Case {
        const char* name;
        QString text;
        bool bEnabled;
    } cases[] = {
        {"empty", "", false}, {"blanks and line breaks", "  \n \n", false}, {"words", "hi", true}};
    // OK depends on there being something other than blanks and line breaks in the box; each case
    // replaces the whole text and so also checks that the button is switched off again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Child<QPlainTextEdit>(m, "MessageMemo")->setPlainText(c.text);
        EXPECT_EQ(Child<QPushButton>(m, "OKButton")->isEnabled(), c.bEnabled);
    }

    // Cancel sends nothing and empties the box.
    QTest::mouseClick(Child<QPushButton>(m, "CancelButton"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));
    // Must be checked before the second pass, which does set a message.
    EXPECT_TRUE(ExecuteFrame->MainMessage().isEmpty());
    EXPECT_TRUE(Child<QPlainTextEdit>(m, "MessageMemo")->toPlainText().isEmpty());

    ShowFrame(m);
    Child<QPlainTextEdit>(m, "MessageMemo")
        ->setPlainText(QStringLiteral("\nline one\nline two \n"));
    QTest::mouseClick(Child<QPushButton>(m, "OKButton"), Qt::LeftButton);
    // The text is sent untrimmed: the leading empty line and the blank after "two" stay, and each
    // of the three \n becomes \r\n.
    EXPECT_EQ(ExecuteFrame->MainMessage(), QStringLiteral("\r\nline one\r\nline two \r\n"));
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ExecuteFrame));
    EXPECT_TRUE(Child<QPlainTextEdit>(m, "MessageMemo")->toPlainText().isEmpty());
    // Emptying the box also disables OK, so the next message starts from the same state as the
    // first.
    EXPECT_FALSE(Child<QPushButton>(m, "OKButton")->isEnabled());
    // Nothing was ticked: the operation ends at once.
    EXPECT_TRUE(Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled());
}
