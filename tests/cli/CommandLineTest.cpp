// Reading the command line: which work it asks for, and every way it can be
// wrong, as rows of one table.
#include "../CaseName.h"
#include "CommandLineUnit.h"
#include "session/SessionViewTable.h"

#include <gtest/gtest.h>

namespace {
// Puts the program's name first, as in a real argument list, so Args({}) still holds one entry.
QStringList Args(std::initializer_list<const char*> Arguments)
{
    QStringList list{QStringLiteral("larkspan")};
    for (const char* s : Arguments)
        list.append(QString::fromUtf8(s));
    return list;
}

struct TWrongCase {
    const char* sName;
    // An initializer_list only refers to its words. The rows of the table below have static
    // storage, which keeps the words alive for the copies of a row that gtest makes; a row built
    // inside a function and handed on would be left pointing at nothing.
    std::initializer_list<const char*> Arguments;
    const char* sWords; // part of the error
};

// The words in each row are chosen to tell one refusal from another. A command's value is read in
// two ways: "--kill SRV1" lacks its id and is told COMPUTER:PID, while "--reset SRV1,,SRV2" beside
// --kind is a list of computers, so its error is about the empty name. The id-too-long row has
// eleven digits, 12345678901, more than 32 bits can hold.
const TWrongCase WrongCases[] = {
    {"nothing-to-do", {"--user", "alice"}, "nothing to do"},
    {"password-as-argument", {"--list", "SRV1", "--password", "secret"}, "--password-stdin"},
    {"password-with-equals", {"--list", "SRV1", "--password=secret"}, "never taken"},
    {"list-and-kill", {"--list", "SRV1", "--kill", "SRV1:12"}, "one kind of work"},
    {"kill-and-logoff", {"--kill", "SRV1:12", "--logoff", "SRV1:3"}, "one kind of work"},
    {"empty-name", {"--list", "SRV1,,SRV2"}, "empty computer name"},
    {"only-commas", {"--list", ","}, "empty computer name"},
    {"unknown-view", {"--list", "SRV1", "--view", "tiles"}, "no view is called 'tiles'"},
    {"unknown-format", {"--list", "SRV1", "--format", "json"}, "text or csv"},
    {"view-on-a-command", {"--kill", "SRV1:12", "--view", "sessions-by-user"}, "--view goes"},
    {"search-on-a-command", {"--reset", "SRV1:3", "--search", "x"}, "--search goes"},
    {"title-without-message", {"--kill", "SRV1:12", "--title", "Hi"}, "--title goes"},
    {"target-without-id", {"--kill", "SRV1"}, "COMPUTER:PID"},
    {"target-with-empty-computer", {"--logoff", ":3"}, "COMPUTER:SESSION"},
    {"id-not-a-number", {"--kill", "SRV1:12a"}, "COMPUTER:PID"},
    {"negative-id", {"--message", "SRV1:-1"}, "COMPUTER:SESSION"},
    {"id-too-long", {"--kill", "SRV1:12345678901"}, "COMPUTER:PID"},
    {"unknown-option", {"--list", "SRV1", "--frobnicate"}, "frobnicate"},
    {"missing-value", {"--list"}, "list"},
    {"stray-argument", {"--list", "SRV1", "SRV2"}, "unexpected argument 'SRV2'"},
    {"unknown-state",
     {"--list", "SRV1", "--state", "sleeping"},
     "--state: 'sleeping' is no state: active, disconnected or closing"},
    {"unknown-kind", {"--logoff", "SRV1", "--kind", "vnc"}, "'vnc' is no kind of session"},
    {"duration-without-unit", {"--logoff", "SRV1", "--idle-over", "8"}, "--idle-over: idle over"},
    {"duration-twice",
     {"--list", "SRV1", "--disconnected-over", "8h", "--disconnected-over", "9h"},
     "--disconnected-over is given once"},
    {"empty-session-user", {"--list", "SRV1", "--session-user", " "}, "user name is empty"},
    {"selection-with-kill", {"--kill", "SRV1:12", "--state", "active"}, "--state selects sessions"},
    {"dry-run-with-list", {"--list", "SRV1", "--dry-run"}, "--dry-run goes with a command"},
    {"selection-with-empty-computer",
     {"--reset", "SRV1,,SRV2", "--kind", "ssh"},
     "--reset holds an empty computer name"},
};

class WrongCommandLine : public ::testing::TestWithParam<TWrongCase> {};
} // namespace

TEST_P(WrongCommandLine, IsRefusedWithItsReason)
{
    const TWrongCase& c = GetParam();
    const TCommandLine line = ParseCommandLine(Args(c.Arguments));
    EXPECT_TRUE(line.sError.contains(QString::fromUtf8(c.sWords))) << line.sError.toStdString();
    // A refused line has the mode Window, not that of the work it named, so a caller has to look
    // at sError before it acts on eMode.
    EXPECT_EQ(line.eMode, TScriptMode::Window);
}

// A row added to WrongCases becomes a test of its own here, with nothing else to change.
INSTANTIATE_TEST_SUITE_P(Table, WrongCommandLine, ::testing::ValuesIn(WrongCases), CaseName());

// The table's password rows look for what the error says; this one looks for what it must leave
// out. An error that quoted its arguments would carry the secret to wherever the error is shown.
TEST(CommandLine, ThePasswordsValueIsNeverRepeatedInTheError)
{
    const TCommandLine line = ParseCommandLine(Args({"--list", "S", "--password", "hunter2"}));
    EXPECT_FALSE(line.sError.contains(QStringLiteral("hunter2")));
}

TEST(CommandLine, AListingTakesEachComputerOnceWithItsViewSearchAndFormat)
{
    const TCommandLine line =
        ParseCommandLine(Args({"--list", " SRV1 , srv1,SRV2", "--list=LocalHost", "--view",
                               "PROCESS VIEW; group by USER", "--search", "fire*", "--format",
                               "CSV", "--user", "alice", "--domain", "CORP", "--password-stdin"}));
    ASSERT_TRUE(line.sError.isEmpty()) << line.sError.toStdString();
    EXPECT_EQ(line.eMode, TScriptMode::List);
    // Four names go in and three come out: blanks around a name are cut, srv1 is dropped as SRV1
    // in another case, and the second --list adds to the first. The order and the spelling are
    // those of the first mention.
    EXPECT_EQ(line.Computers, (QStringList{"SRV1", "SRV2", "LocalHost"}));
    // Compares addresses, not contents: View points into the table itself, so ViewTable has to
    // give the same table on each call. The name was typed in mixed case and still matches. Moving
    // the fourth row breaks this line.
    EXPECT_EQ(line.View, &ViewTable()[3]);
    EXPECT_EQ(line.sSearch, QStringLiteral("fire*"));
    EXPECT_EQ(line.eFormat, TListFormat::Csv);
    EXPECT_EQ(line.sUserName, QStringLiteral("alice"));
    EXPECT_EQ(line.sDomain, QStringLiteral("CORP"));
    EXPECT_TRUE(line.bPasswordStdin);
}

TEST(CommandLine, AListingWithoutOptionsShowsTheFirstViewAsText)
{
    const TCommandLine line = ParseCommandLine(Args({"--list", "SRV1"}));
    // The default is whichever view stands first, so reordering the table changes what a plain
    // --list shows.
    EXPECT_EQ(line.View, &ViewTable()[0]);
    EXPECT_EQ(line.eFormat, TListFormat::Text);
    EXPECT_FALSE(line.bPasswordStdin);
}

TEST(CommandLine, EveryViewIsFoundByNameAndAliasBothWays)
{
    for (const TViewDesign& view : ViewTable()) {
        for (const char* sName : {view.sName, view.sAlias}) {
            const TCommandLine line = ParseCommandLine(Args({"--list", "S", "--view", sName}));
            // Comparing addresses also catches a name or alias shared by two rows: it can lead to
            // only one of them, and the other row fails here.
            EXPECT_EQ(line.View, &view) << sName;
            // Asks FindView directly and in capitals, so that case is checked for each name, not
            // just for the one in the listing test above.
            EXPECT_EQ(FindView(QString::fromUtf8(sName).toUpper()), &view) << sName;
        }
    }
}

TEST(CommandLine, CommandsTakeTheirTargetsAtTheLastColon)
{
    struct TCase {
        const char* sOption;
        const char* sAction;
        const char* sColumn;
    };
    // Pairs each option with the action it starts and the column its id belongs to. Only --kill
    // takes a process; --reset disconnects a session, where --logoff ends it.
    const TCase cases[] = {{"--kill", "KILL_PROCESS", "PROCESS_ID"},
                           {"--message", "SEND_MESSAGE", "SESSION_ID"},
                           {"--reset", "DISCONNECT_SESSION", "SESSION_ID"},
                           {"--logoff", "LOGOFF_SESSION", "SESSION_ID"}};
    for (const TCase& c : cases) {
        const TCommandLine line =
            ParseCommandLine(Args({c.sOption, "SRV1:12", c.sOption, "ssh://host:2222:7"}));
        ASSERT_TRUE(line.sError.isEmpty()) << c.sOption << ": " << line.sError.toStdString();
        EXPECT_EQ(line.eMode, TScriptMode::Command);
        EXPECT_EQ(line.sAction, QString::fromUtf8(c.sAction));
        // Has to stop the test on a wrong count, because the lines below index both targets.
        ASSERT_EQ(line.Targets.size(), 2u);
        EXPECT_EQ(line.Targets[0].sComputer, QStringLiteral("SRV1"));
        EXPECT_EQ(line.Targets[0].sId, QStringLiteral("12"));
        EXPECT_EQ(line.Targets[1].sComputer, QStringLiteral("ssh://host:2222"));
        EXPECT_EQ(line.Targets[1].sId, QStringLiteral("7"));
        EXPECT_EQ(line.Targets[1].sColumn, QString::fromUtf8(c.sColumn));
    }
}

TEST(CommandLine, ASelectionMakesACommandNameComputers)
{
    const TCommandLine line =
        ParseCommandLine(Args({"--logoff", "SRV1, SRV2", "--logoff", "srv2,ssh://h:2222", "--state",
                               "Disconnected", "--disconnected-over", "8h", "--dry-run"}));
    ASSERT_TRUE(line.sError.isEmpty()) << line.sError.toStdString();
    EXPECT_EQ(line.eMode, TScriptMode::Command);
    EXPECT_EQ(line.sAction, QStringLiteral("LOGOFF_SESSION"));
    EXPECT_EQ(line.Computers, (QStringList{"SRV1", "SRV2", "ssh://h:2222"}));
    EXPECT_TRUE(line.Targets.empty());
    // The state was typed as "Disconnected" and is kept in lower case, so later comparisons have
    // one spelling to deal with.
    EXPECT_EQ(line.Selection.States, QStringList{"disconnected"});
    // Durations are held in seconds: 8h is 28800.
    EXPECT_EQ(line.Selection.iDisconnectedOver, 8 * 3600);
    EXPECT_TRUE(line.bDryRun);

    // Without a selection the targets are as ever; a dry run names them.
    const TCommandLine targets = ParseCommandLine(Args({"--reset", "SRV1:12", "--dry-run"}));
    ASSERT_TRUE(targets.sError.isEmpty()) << targets.sError.toStdString();
    ASSERT_EQ(targets.Targets.size(), 1u);
    EXPECT_TRUE(targets.bDryRun);
    // --dry-run does not count as a selection. If it did, SRV1:12 would be read as a computer's
    // name and not as a target.
    EXPECT_TRUE(targets.Selection.IsEmpty());
}

TEST(CommandLine, AListingTakesEverySelectionOption)
{
    const TCommandLine line = ParseCommandLine(
        Args({"--list", "SRV1", "--kind", "XRDP", "--kind", "x2go", "--idle-over", "1h30m",
              "--session-user", "bob", "--session-user", "carol", "--user", "admin"}));
    ASSERT_TRUE(line.sError.isEmpty()) << line.sError.toStdString();
    // Each kind is kept in one fixed spelling whatever was typed: XRDP becomes xrdp and x2go
    // becomes X2Go.
    EXPECT_EQ(line.Selection.Kinds, (QStringList{"xrdp", "X2Go"}));
    // The parts of a duration are added: 1h30m is 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(line.Selection.iIdleOver, 5400);
    // --session-user may be repeated and each name is kept, unlike a duration, whose second
    // mention is an error.
    EXPECT_EQ(line.Selection.Users, (QStringList{"bob", "carol"}));
    EXPECT_EQ(line.sUserName, QStringLiteral("admin")) << "--user stays the account logged on as";
}

TEST(CommandLine, AMessageTakesItsTitle)
{
    const TCommandLine line =
        ParseCommandLine(Args({"--message", "SRV1:3", "--title", "Maintenance"}));
    ASSERT_TRUE(line.sError.isEmpty()) << line.sError.toStdString();
    // The flag is separate from the text because the text alone could not tell an empty title from
    // none.
    EXPECT_TRUE(line.bTitleGiven);
    EXPECT_EQ(line.sTitle, QStringLiteral("Maintenance"));
}

TEST(CommandLine, HelpAndVersionWinOverEverythingElse)
{
    // This line also asks for a valid listing, and the mode is still Help. The bare -h below shows
    // that help needs no work beside it, where other options alone would be refused with "nothing
    // to do".
    EXPECT_EQ(ParseCommandLine(Args({"--list", "S", "--help"})).eMode, TScriptMode::Help);
    EXPECT_EQ(ParseCommandLine(Args({"-h"})).eMode, TScriptMode::Help);
    EXPECT_EQ(ParseCommandLine(Args({"--version"})).eMode, TScriptMode::Version);
    EXPECT_EQ(ParseCommandLine(Args({"-v"})).eMode, TScriptMode::Version);
}

TEST(CommandLine, OnlyOurOptionsLeaveTheWindowOut)
{
    EXPECT_FALSE(WantsCommandLine(Args({})));
    EXPECT_FALSE(WantsCommandLine(Args({"-platform", "offscreen"})));
    EXPECT_FALSE(WantsCommandLine(Args({"-style", "fusion"})));
    EXPECT_TRUE(WantsCommandLine(Args({"--list", "S"})));
    // A Qt option and its value in front do not hide one of ours further on.
    EXPECT_TRUE(WantsCommandLine(Args({"-platform", "xcb", "--help"})));
    EXPECT_TRUE(WantsCommandLine(Args({"-v"})));
    // An unknown option with two dashes counts as ours, so a mistyped one reaches the parser and
    // its error and does not open a window.
    EXPECT_TRUE(WantsCommandLine(Args({"--bogus"})));
}

// The window's arguments, read before Qt has a display to take its own.
TEST(CommandLine, TheWindowTakesQtsOwnOptionsAndNothingElse)
{
    struct TCase {
        std::initializer_list<const char*> Arguments;
        const char* sWords; // empty: the window may open
    };
    // Qt's options differ in how they take a value, and the rows hold each to its own form.
    // -platform takes the next word, so in "-platform xcb SRV1" only SRV1 is stray; -style takes
    // the next word or one after '='; -reverse takes none; -qmljsdebugger takes its value only
    // after '='.
    const TCase cases[] = {
        {{}, ""},
        {{"-platform", "offscreen", "-style", "fusion"}, ""},
        {{"-style=fusion", "-reverse", "-qmljsdebugger=port:1234"}, ""},
        {{"-display", ":1", "-geometry", "600x800", "-name", "x"}, ""},
        {{"SRV1"}, "unexpected argument 'SRV1'"},
        {{"-platform", "xcb", "SRV1"}, "unexpected argument 'SRV1'"},
        {{"-"}, "unexpected argument '-'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-list", "SRV1"}, "unknown option '-list'"},
        {{"-platform=xcb"}, "unknown option '-platform=xcb'"},
        {{"-reverse=1"}, "unknown option '-reverse=1'"},
        {{"-style"}, "missing value after '-style'"},
        {{"-reverse", "-platform"}, "missing value after '-platform'"},
        {{"-qmljsdebugger"}, "after '='"},
    };
    for (const TCase& c : cases) {
        const QString sError = WindowArgumentsError(Args(c.Arguments));
        const QString sWords = QString::fromUtf8(c.sWords);
        // The empty case needs its own branch: each string contains the empty string, so the check
        // below would pass with an error present.
        if (sWords.isEmpty())
            EXPECT_EQ(sError, QString()) << sError.toStdString();
        else
            EXPECT_TRUE(sError.contains(sWords)) << sError.toStdString();
    }
}

TEST(CommandLine, HelpNamesEveryOptionViewAndExitStatus)
{
    const QString sHelp = HelpText(QStringLiteral("larkspan"));
    EXPECT_TRUE(sHelp.startsWith(QStringLiteral("Usage: larkspan [options]\n")));
    // This list is kept by hand, so a new option has to be added here before its place in the help
    // is checked. The views below come from the table and need no such care.
    for (const char* s : {"--list",         "--view",      "--search",
                          "--format",       "--kill",      "--message",
                          "--reset",        "--logoff",    "--title",
                          "--user",         "--domain",    "--password-stdin",
                          "--version",      "Exit status", "--state",
                          "--kind",         "--idle-over", "--disconnected-over",
                          "--session-user", "--dry-run",   "LOGON_TIME",
                          "MEMORY",         "OWNER"})
        EXPECT_TRUE(sHelp.contains(QString::fromUtf8(s))) << s;
    for (const TViewDesign& view : ViewTable()) {
        EXPECT_TRUE(sHelp.contains(QString::fromUtf8(view.sName)));
        EXPECT_TRUE(sHelp.contains(QString::fromUtf8(view.sAlias)));
    }
    // The blank after the word matters: --password-stdin has to be in the help, and without the
    // blank it would match as well.
    EXPECT_FALSE(sHelp.contains(QStringLiteral("--password ")));
}
