// The table of operations both ways, the values each carries, the options
// by view, and the progress texts.
#include "session/OperationTable.h"
#include "session/ListingAnswerUnit.h"
#include "vantor/ActionPlugin.h"

#include <gtest/gtest.h>
#include <iterator>

// Looks each action up in the table, then each row by its action, so no action can be missing and
// no row be there twice.
TEST(OperationTable, EveryActionHasOneRowBothWays)
{
    const char* actions[] = {VANTOR_ACTION_LIST, VANTOR_ACTION_KILL_PROCESS,
                             VANTOR_ACTION_SEND_MESSAGE, VANTOR_ACTION_DISCONNECT_SESSION,
                             VANTOR_ACTION_LOGOFF_SESSION};
    // Stops the test on a difference, since a row without an action in this list would not be
    // compared with anything below.
    ASSERT_EQ(Operations().size(), std::size(actions));
    for (const char* sAction : actions)
        EXPECT_STREQ(OperationOf(sAction).sAction, sAction);
    // Compares addresses, not contents: the lookup has to return the row of the table itself. If
    // two rows had the same action, the second would get the address of the first and fail.
    for (const TOperation& op : Operations())
        EXPECT_EQ(&OperationOf(op.sAction), &op) << op.sAction;
    // Anything else counts as a reset; the comparison is exact.
    for (const char* sOther : {"SOMETHING_ELSE", "list", ""})
        EXPECT_STREQ(OperationOf(sOther).sAction, VANTOR_ACTION_DISCONNECT_SESSION) << sOther;
}

// Checks what is sent with each request. An option for the ticked entries takes values from their
// rows, while a listing has no row yet and so carries nothing but the wish for details.
TEST(OperationTable, ListingsNameComputersAndCommandsTheTickedEntries)
{
    // The columns a listing really has. A value taken from a column that is not among them could
    // not be filled from a ticked row.
    const QStringList columns = HeaderColumns(QString::fromUtf8(VANTOR_LISTING_HEADER));
    for (const TOperation& op : Operations()) {
        SCOPED_TRACE(op.sAction);
        // One side is made a QString so that the texts are compared; two plain char pointers would
        // compare their addresses.
        const bool bList = QString::fromUtf8(op.sAction) == VANTOR_ACTION_LIST;
        EXPECT_EQ(op.bOnTicked, !bList);
        QStringList names;
        for (const TRequestValue& value : op.Values) {
            names.append(value.sName);
            if (value.eSource == TValueSource::Column) {
                EXPECT_TRUE(columns.contains(value.sColumn)) << value.sColumn;
            }
        }
        // A listing asks for the details alone; every command carries all five
        // values, in this order, and asks for the details of the listing it
        // answers with.
        EXPECT_EQ(names, bList ? QStringList{VANTOR_VALUE_DETAILS}
                               : (QStringList{VANTOR_VALUE_PROCESS_ID, VANTOR_VALUE_SESSION_ID,
                                              VANTOR_VALUE_MESSAGE, VANTOR_VALUE_TITLE,
                                              VANTOR_VALUE_USER_NAME, VANTOR_VALUE_DETAILS}));
        // The details are the last value of listings and commands alike and have a fixed text, so
        // they depend neither on the row nor on what the user typed.
        EXPECT_STREQ(op.Values.back().sFixed, VANTOR_DETAILS_YES);
    }
}

// The order of the options counts as well as their number, since the lists are compared as they
// come.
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
        // The options are pointers to operations, so the option's text and the action it starts
        // come from the same row.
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

// Position counts from 1, so one of one is already 100%. An action not in the table gets the word
// of a reset, the same fallback as in OperationOf.
TEST(OperationTable, ProgressWordAndPercentage)
{
    // The cases with eight computers fix how halves are rounded: to the even number. 1 of 8 is
    // 12.5 and gives 12, 3 of 8 is 37.5 and gives 38, 5 of 8 gives 62 and 7 of 8 gives 88.
    // Rounding halves up would show 13 and 63.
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

// What ends work is asked first, naming how much of it on how many servers;
// a message and a listing end nothing.
TEST(OperationTable, CommandsThatEndWorkAskWithTheirCounts)
{
    // The return type is written out to keep the reference; a plain lambda would return a copy of
    // the row.
    const auto op = [](const char* sAction) -> const TOperation& { return OperationOf(sAction); };
    // A null verb means that the operation is not asked about. ConfirmationText is called here
    // only for operations that have one.
    EXPECT_EQ(op(VANTOR_ACTION_LIST).sConfirmVerb, nullptr);
    EXPECT_EQ(op(VANTOR_ACTION_SEND_MESSAGE).sConfirmVerb, nullptr);
    // Twelve entries over three servers and nine users: the last three repeat user0 to user2, so
    // each of the three numbers in the question differs and none can stand in for another.
    std::vector<TCommandEntry> sessions;
    for (int i = 0; i < 12; ++i)
        sessions.push_back(
            {QStringLiteral("SRV%1").arg(i % 3), QStringLiteral("user%1").arg(i % 9)});
    EXPECT_EQ(ConfirmationText(op(VANTOR_ACTION_LOGOFF_SESSION), sessions),
              QStringLiteral("Log off 12 sessions of 9 users on 3 servers?"));
    // Entries are counted one by one, users and servers only once each. The nouns follow their own
    // number: "2 sessions" beside "1 user".
    EXPECT_EQ(ConfirmationText(op(VANTOR_ACTION_DISCONNECT_SESSION),
                               // One server, whatever the letter case it was named in.
                               {{QStringLiteral("SRV1"), QStringLiteral("alice")},
                                {QStringLiteral("srv1"), QStringLiteral("alice")}}),
              QStringLiteral("Reset 2 sessions of 1 user on 1 server?"));
    // Equal entries are not merged, so 2000 copies are 2000 processes. The number is written with
    // a comma for the thousands.
    std::vector<TCommandEntry> processes(2000, {QStringLiteral("SRV1"), QStringLiteral("bob")});
    EXPECT_EQ(ConfirmationText(op(VANTOR_ACTION_KILL_PROCESS), processes),
              QStringLiteral("Kill 2,000 processes of 1 user on 1 server?"));
    // The singular of the entries themselves, "1 process".
    EXPECT_EQ(ConfirmationText(op(VANTOR_ACTION_KILL_PROCESS), {processes[0]}),
              QStringLiteral("Kill 1 process of 1 user on 1 server?"));
}
