// The session screen's own rules: the table of operations, reading the
// listing by its column names, progress texts, log lines, the option list by
// view, and the message entry screen.
#include "ActionRequest.h"
#include "CaptionEditUnit.h"
#include "ExecuteFrameUnit.h"
#include "ListingAnswerUnit.h"
#include "OperationTable.h"
#include "ReportFieldUnit.h"
#include "ReportModelUnit.h"
#include "ScreensFixture.h"
#include "SendMessageFrameUnit.h"
#include "SimulatedServer.h"
#include "SplitToListUnit.h"
#include "browser/ComputerBrowser.h"
#include "vantor/ActionPlugin.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {
class ExecuteFrameTest : public ScreensFixture {};
} // namespace

TEST(SplitToList, Pieces)
{
    struct Case {
        const char* name;
        QString text;
        QStringList pieces;
    } cases[] = {
        {"two names", "a, b", {"a", "b"}},
        {"double comma", "a,,b", {"a", "", "b"}},
        {"trailing comma", "a,", {"a"}},
        {"leading comma", ",a", {"", "a"}},
        {"empty", "", {}},
        {"blanks only", "  \t ", {}},
        {"control characters trimmed", "\ta\r\n, b ", {"a", "b"}},
        {"inner blanks kept", " my host ,x", {"my host", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList list{"kept"};
        SplitToList(c.text, QLatin1Char(','), list);
        EXPECT_EQ(list, QStringList{"kept"} + c.pieces);
    }
}

TEST(ListingAnswer, FailureMarkerAtTheStartOfTheAnswerOrOfALine)
{
    struct Case {
        const char* name;
        const char* data;
        int at;
    } cases[] = {
        {"failure text", "ERROR: Could not open connection to server (111)", 0},
        {"after the plug-in's blank", " ERROR: Could not open connection to server (111)", 1},
        {"after the header",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\nERROR: x (5)", 58},
        {"listing",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\nS,a,1,0,System\r\n", -1},
        {"process named with the marker",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\nS,ERROR:x,9,3,bob\r\n", -1},
        {"empty", "", -1},
        {"inside a line's text", "S,a ERROR: b,1,0,System\r\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindFailureMarker(QString::fromUtf8(c.data)), c.at);
    }
}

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
        const QString sText =
            QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n") +
            QString::fromUtf8(c.row) + QStringLiteral("\r\nS,next,2,0,System\r\n");
        report.AddData(QStringLiteral("S"), QuoteListingNames(sText), true);
        ASSERT_EQ(report.DataCount(), 2);
        QStringList values;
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
    provider.State.Sessions = {{7, "a,812,0,b"}};
    provider.State.Processes = {{7, 4242, "bash"}, {0, 812, "init"}};
    vantor::TActionRequest request("srv", provider);
    const char* output = nullptr;
    ASSERT_EQ(request.Execute(u"LIST", output), 1);
    const QString sAnswer = QString::fromUtf8(output);
    EXPECT_TRUE(sAnswer.contains(QStringLiteral("\r\nsrv,bash,4242,7,\"a,812,0,b\"\r\n")))
        << output;

    TReportView report;
    report.AddData(QString(), QString::fromUtf8(VANTOR_LISTING_HEADER), true);
    report.UpdateData(QStringLiteral("srv"), QuoteListingNames(sAnswer), true);
    ASSERT_EQ(report.DataCount(), 2);
    const TReportItem* row = report.DataItem(0);
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_PROCESS_ID), QStringLiteral("4242"));
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_SESSION_ID), QStringLiteral("7"));
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_USER_NAME), QStringLiteral("a,812,0,b"));
    EXPECT_EQ(FieldOf(&report, row, VANTOR_COLUMN_PROCESS_NAME), QStringLiteral("bash"));

    request.Clear();
    request.SetValue(u"PROCESS_ID",
                     FieldOf(&report, row, VANTOR_COLUMN_PROCESS_ID).toStdU16String());
    ASSERT_EQ(request.Execute(u"KILL_PROCESS", output), 1);
    ASSERT_EQ(provider.State.Calls.size(), 1u);
    EXPECT_EQ(provider.State.Calls[0].iId, 4242u);
}

TEST(ListingAnswer, HeadersNameTheColumnsOfTheInterfaces)
{
    EXPECT_EQ(
        HeaderColumns(QString::fromUtf8(VANTOR_LISTING_HEADER)),
        (QStringList{VANTOR_COLUMN_COMPUTER, VANTOR_COLUMN_PROCESS_NAME, VANTOR_COLUMN_PROCESS_ID,
                     VANTOR_COLUMN_SESSION_ID, VANTOR_COLUMN_USER_NAME}));
    EXPECT_EQ(HeaderColumns(QString::fromUtf8(COMPUTER_BROWSER_HEADER)),
              (QStringList{COMPUTER_BROWSER_COLUMN_SOURCE, COMPUTER_BROWSER_COLUMN_COMPUTER,
                           COMPUTER_BROWSER_COLUMN_IP}));
}

TEST(ListingAnswer, RowsSplitByTheHeadersColumnNames)
{
    struct Case {
        const char* name;
        const char* header;
        const char* row;
        QStringList values; // empty: the row does not split
    } cases[] = {
        {"plain",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "S,bash,12,3,alice",
         {"S", "bash", "12", "3", "alice"}},
        {"surplus goes to the process name",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "S,x,1,0,System,77,4,mallory",
         {"S", "x,1,0,System", "77", "4", "mallory"}},
        {"process name first", "PROCESS_NAME, PROCESS_ID", "a,b,7", {"a,b", "7"}},
        {"process name last", "COMPUTER, PROCESS_NAME", "S,a,b", {"S", "a,b"}},
        {"too few fields",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "S,bash,12,3",
         {}},
        {"surplus without a process name column", "COMPUTER, USER_NAME", "S,a,b", {}},
        {"fields kept as they are", "COMPUTER, PROCESS_NAME", " S , a ", {" S ", " a "}},
        {"quoted user name holding commas",
         "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME",
         "srv,bash,4242,7,\"a,812,0,b\"",
         {"srv", "bash", "4242", "7", "a,812,0,b"}},
        {"quoted computer, escapes undone",
         "COMPUTER, PROCESS_NAME",
         "\"s,1\",\"a\\\\b\\\"c\"",
         {"s,1", "a\\b\"c"}},
        {"empty quoted value", "COMPUTER, PROCESS_NAME", "S,\"\"", {"S", ""}},
        {"unterminated quote is plain text", "COMPUTER, PROCESS_NAME", "S,\"a", {"S", "\"a"}},
        {"text after the closing quote is plain text",
         "COMPUTER, PROCESS_NAME",
         "S,\"a\"b",
         {"S", "\"a\"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitListingRow(QString::fromUtf8(c.row), HeaderColumns(c.header)), c.values);
    }
}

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
    EXPECT_TRUE(FieldOf(&report, row, "NO_SUCH_COLUMN").isEmpty());

    // A value of another column that the plug-in quoted stays one value too.
    TReportView other;
    other.AddData(QStringLiteral("s,1"),
                  QuoteListingNames(QStringLiteral("COMPUTER, PROCESS_ID, USER_NAME\r\n"
                                                   "\"s,1\",5,\"a,b\"\r\n")),
                  true);
    ASSERT_EQ(other.DataCount(), 1);
    EXPECT_EQ(FieldOf(&other, other.DataItem(0), "COMPUTER"), QStringLiteral("s,1"));
    EXPECT_EQ(FieldOf(&other, other.DataItem(0), "PROCESS_ID"), QStringLiteral("5"));
    EXPECT_EQ(FieldOf(&other, other.DataItem(0), "USER_NAME"), QStringLiteral("a,b"));
}

// What the report reads otherwise than the screen split it: a line that ends
// with a comma goes on in the next line, a CR ends a row anywhere outside
// quotes. Each row must stay the one row the screen split.
TEST(ListingAnswer, ValuesTheReportWouldReadOtherwiseAreQuoted)
{
    struct Case {
        const char* name;
        const char* rows; // after the header "COMPUTER, PROCESS_NAME, SESSION_ID"
        std::vector<QStringList> values;
    } cases[] = {
        {"empty last value", "S,a,\r\nS,next,2\r\n", {{"S", "a", ""}, {"S", "next", "2"}}},
        {"blank last value", "S,a, \n\r\nS,next,2\r\n", {{"S", "a", " "}, {"S", "next", "2"}}},
        {"carriage return inside a value",
         "S,a,5\rS\r\nS,next,2\r\n",
         {{"S", "a", "5\rS"}, {"S", "next", "2"}}},
        {"cut-off last line holding a carriage return",
         "S,a,5\r\nS,x,1,0,System\r",
         {{"S", "a", "5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReportModel report;
        report.AddData(QStringLiteral("S"),
                       QuoteListingNames(QStringLiteral("COMPUTER, PROCESS_NAME, SESSION_ID\r\n") +
                                         QString::fromUtf8(c.rows)),
                       true);
        EXPECT_EQ(report.DataCount(), int(c.values.size()));
        for (int r = 0; r < std::min(report.DataCount(), int(c.values.size())); ++r)
            EXPECT_EQ(report.DataItem(r)->sRows.mid(1), c.values[size_t(r)]) << r;
    }
}

TEST(OperationTable, EveryActionHasOneRowBothWays)
{
    const char* actions[] = {VANTOR_ACTION_LIST, VANTOR_ACTION_KILL_PROCESS,
                             VANTOR_ACTION_SEND_MESSAGE, VANTOR_ACTION_DISCONNECT_SESSION,
                             VANTOR_ACTION_LOGOFF_SESSION};
    ASSERT_EQ(Operations().size(), std::size(actions));
    for (const char* sAction : actions)
        EXPECT_STREQ(OperationOf(sAction).sAction, sAction);
    for (const TOperation& op : Operations())
        EXPECT_EQ(&OperationOf(op.sAction), &op) << op.sAction;
    // Anything else counts as a reset; the comparison is exact.
    for (const char* sOther : {"SOMETHING_ELSE", "list", ""})
        EXPECT_STREQ(OperationOf(sOther).sAction, VANTOR_ACTION_DISCONNECT_SESSION) << sOther;
}

TEST(OperationTable, ListingsNameComputersAndCommandsTheTickedEntries)
{
    const QStringList columns = HeaderColumns(QString::fromUtf8(VANTOR_LISTING_HEADER));
    for (const TOperation& op : Operations()) {
        SCOPED_TRACE(op.sAction);
        const bool bList = QString::fromUtf8(op.sAction) == VANTOR_ACTION_LIST;
        EXPECT_EQ(op.bOnTicked, !bList);
        QStringList names;
        for (const TRequestValue& value : op.Values) {
            names.append(value.sName);
            if (value.eSource == TValueSource::Column) {
                EXPECT_TRUE(columns.contains(value.sColumn)) << value.sColumn;
            }
        }
        // A listing carries no values; every command carries all five, in this order.
        EXPECT_EQ(names, bList ? QStringList{}
                               : (QStringList{VANTOR_VALUE_PROCESS_ID, VANTOR_VALUE_SESSION_ID,
                                              VANTOR_VALUE_MESSAGE, VANTOR_VALUE_TITLE,
                                              VANTOR_VALUE_USER_NAME}));
    }
}

TEST(OperationTable, OptionListsByView)
{
    struct Case {
        TOptionSet set;
        QStringList options;
        QStringList actions;
    } cases[] = {
        {TOptionSet::SessionViews,
         {"Send Message", "Reset Session", "Logoff Session"},
         {VANTOR_ACTION_SEND_MESSAGE, VANTOR_ACTION_DISCONNECT_SESSION,
          VANTOR_ACTION_LOGOFF_SESSION}},
        {TOptionSet::ProcessViews, {"Kill Process"}, {VANTOR_ACTION_KILL_PROCESS}},
        {TOptionSet::None, {}, {}},
    };
    for (const Case& c : cases) {
        QStringList options, actions;
        for (const TOperation* op : OptionsOf(c.set)) {
            options.append(op->sOption);
            actions.append(op->sAction);
            // Only sending asks for a text first.
            EXPECT_EQ(op->bAsksMessage,
                      QString::fromUtf8(op->sAction) == VANTOR_ACTION_SEND_MESSAGE);
        }
        EXPECT_EQ(options, c.options);
        EXPECT_EQ(actions, c.actions);
    }
}

TEST(ExecuteFrameProgress, WordAndPercentage)
{
    struct Case {
        const char* action;
        int position, total;
        const char* text;
    } cases[] = {
        {"LIST", 1, 2, "Getting List - 50% Complete"},
        {"LIST", 1, 3, "Getting List - 33% Complete"},
        {"LIST", 2, 3, "Getting List - 67% Complete"},
        {"LIST", 3, 3, "Getting List - 100% Complete"},
        {"LIST", 1, 8, "Getting List - 12% Complete"},
        {"LIST", 3, 8, "Getting List - 38% Complete"},
        {"LIST", 5, 8, "Getting List - 62% Complete"},
        {"LIST", 7, 8, "Getting List - 88% Complete"},
        {"KILL_PROCESS", 1, 1, "Kill Process - 100% Complete"},
        {"LOGOFF_SESSION", 1, 4, "Logoff Session - 25% Complete"},
        {"SEND_MESSAGE", 1, 1, "Send Message - 100% Complete"},
        {"DISCONNECT_SESSION", 1, 1, "Reset Session - 100% Complete"},
        {"SOMETHING_ELSE", 1, 1, "Reset Session - 100% Complete"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressText(c.action, c.position, c.total), QString::fromUtf8(c.text));
}

TEST_F(ExecuteFrameTest, LogLinesKeepTheirWordsWhole)
{
    StartProgram();
    TExecuteFrame* f = ExecuteFrame;
    f->AddLog(false, QStringLiteral("  SRV1 - Operation Complete  "));
    f->AddLog(true, QStringLiteral("SRV2 -  Could not connect, host \"x\" said: no\\way"));
    f->AddLog(false, QStringLiteral("two  blanks"));
    EXPECT_EQ(ShownTitles(f->LogReportView),
              (QStringList{"SRV1 - Operation Complete",
                           "SRV2 -  Could not connect, host \"x\" said: no\\way", "two  blanks"}));
    EXPECT_EQ(ColumnValues(f->LogReportView, "ERROR").mid(0, 3),
              (QStringList{"FALSE", "TRUE", "FALSE"}));
    // Only the failure has a picture of its own; the others show the design's.
    const QStringList oPictures = ColumnValues(f->LogReportView, "PICTURE").mid(0, 3);
    ASSERT_EQ(oPictures.size(), 3);
    EXPECT_TRUE(oPictures[0].isEmpty());
    EXPECT_TRUE(oPictures[1].endsWith(QStringLiteral("/ImageList/Error.png")));
    EXPECT_TRUE(oPictures[2].isEmpty());
    for (const QString& sTime : ColumnValues(f->LogReportView, "TIME"))
        EXPECT_FALSE(sTime.isEmpty());
    // Every line shows its time below its message.
    EXPECT_EQ(ShownDescriptions(f->LogReportView).value(0),
              ColumnValues(f->LogReportView, "TIME").value(0));

    f->ClearLog();
    EXPECT_TRUE(ShownTitles(f->LogReportView).isEmpty());
}

TEST_F(ExecuteFrameTest, OptionsByView)
{
    StartProgram();
    TExecuteFrame* f = ExecuteFrame;
    const QStringList sessions{"Send Message", "Reset Session", "Logoff Session"};
    for (int i : {1, 2, 3, 4, 0}) {
        f->ViewComboBox->setCurrentIndex(i);
        QStringList items;
        for (int k = 0; k < f->OptionComboBox->count(); ++k)
            items.append(f->OptionComboBox->itemText(k));
        EXPECT_EQ(items, i < 2 ? sessions : QStringList{"Kill Process"});
        EXPECT_EQ(f->OptionComboBox->currentIndex(), 0);
        EXPECT_FALSE(f->OptionComboBox->isEnabled());
    }
    EXPECT_EQ(f->ViewComboBox->count(), 5);
    EXPECT_EQ(f->ViewComboBox->itemText(0), QStringLiteral("Session View; Group By Server"));
    EXPECT_EQ(f->ViewComboBox->itemText(4), QStringLiteral("Process View; Group By Process"));
}

TEST_F(ExecuteFrameTest, ToolRowHasTheLayoutsWidthsAndEveryViewNameFits)
{
    StartProgram();
    ShowFrame(ExecuteFrame);
    QComboBox* views = ExecuteFrame->ViewComboBox;
    EXPECT_EQ(ExecuteFrame->SearchEdit->width(), 241);
    EXPECT_EQ(views->width(), 186);
    QStyleOptionComboBox option;
    option.initFrom(views);
    option.rect = views->rect();
    const int iTextWidth =
        views->style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, views)
            .width();
    for (int i = 0; i < views->count(); ++i)
        EXPECT_LE(views->fontMetrics().horizontalAdvance(views->itemText(i)), iTextWidth)
            << views->itemText(i).toStdString();
}

TEST_F(ExecuteFrameTest, MessageScreenSendsTheTypedTextWithItsLineBreaks)
{
    StartProgram();
    TSendMessageFrame* m = SendMessageFrame;
    ShowFrame(ExecuteFrame);
    ExecuteFrame->UpdateOptions();
    ExecuteFrame->OptionComboBox->setEnabled(true);
    ExecuteFrame->OptionExecuteButton->setEnabled(true);
    ExecuteFrame->OptionComboBox->setCurrentIndex(0);
    QTest::mouseClick(ExecuteFrame->OptionExecuteButton, Qt::LeftButton);
    ASSERT_EQ(poForm->CurrentFrame, static_cast<QWidget*>(m));

    struct Case {
        const char* name;
        QString text;
        bool bEnabled;
    } cases[] = {
        {"empty", "", false}, {"blanks and line breaks", "  \n \n", false}, {"words", "hi", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->MessageMemo->setPlainText(c.text);
        EXPECT_EQ(m->OKButton->isEnabled(), c.bEnabled);
    }

    // Cancel sends nothing and empties the box.
    QTest::mouseClick(m->CancelButton, Qt::LeftButton);
    EXPECT_EQ(poForm->CurrentFrame, static_cast<QWidget*>(ExecuteFrame));
    EXPECT_TRUE(ExecuteFrame->sMainMessage.isEmpty());
    EXPECT_TRUE(m->MessageMemo->toPlainText().isEmpty());

    ShowFrame(m);
    m->MessageMemo->setPlainText(QStringLiteral("\nline one\nline two \n"));
    QTest::mouseClick(m->OKButton, Qt::LeftButton);
    EXPECT_EQ(ExecuteFrame->sMainMessage, QStringLiteral("\r\nline one\r\nline two \r\n"));
    EXPECT_EQ(poForm->CurrentFrame, static_cast<QWidget*>(ExecuteFrame));
    EXPECT_TRUE(m->MessageMemo->toPlainText().isEmpty());
    EXPECT_FALSE(m->OKButton->isEnabled());
    // Nothing was ticked: the operation ends at once.
    EXPECT_TRUE(ExecuteFrame->RefreshButton->isEnabled());
}
