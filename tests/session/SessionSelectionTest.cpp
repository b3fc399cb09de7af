// Choosing sessions by their details, as the command line and the window's
// "Tick by filter" do, and reading the values an administrator types:
// words, durations, names.
#include "session/SessionSelection.h"
#include "../CaseName.h"
#include "session/DetailsText.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
// The server's clock for every session below, so each time since a disconnect is an exact
// difference from it.
constexpr int64_t kNow = 1800000000;
constexpr int64_t kHour = 3600;

// A value of -1 for iIdle or iSince means unknown, not zero. Session B, with iSince at kNow - 9 *
// kHour, has been disconnected for 32400 s.
TSessionDetails Make(const char* sId, const char* sUser, const char* sKind, const char* sState,
                     int64_t iIdle, int64_t iSince = -1)
{
    TSessionDetails s;
    s.sSession = sId;
    s.sUser = sUser;
    s.sKind = sKind;
    s.sState = sState;
    s.iIdle = iIdle;
    s.iDisconnectedSince = iSince;
    s.iServerNow = kNow;
    return s;
}

// The sessions every case chooses from, by letter.
const TSessionDetails Sessions[] = {
    Make("2", "alice", "ssh", "active", 60),                         // A
    Make("3", "bob", "xrdp", "disconnected", -1, kNow - 9 * kHour),  // B
    Make("4", "carol", "X2Go", "disconnected", 7200),                // C: since unknown
    Make("0", "System", "other", "", -1),                            // D: the system's
    Make("5", "dave", "console", "closing", 4000),                   // E
    Make("6", "erin", "ssh", "disconnected", 100, kNow - 2 * kHour), // F
};
// Letters[i] stands for Sessions[i]: a session added there needs its letter here, in the same
// place, or the expected strings of the table no longer fit.
const char* const Letters = "ABCDEF";

struct TCase {
    const char* sName;
    std::function<QString(TSessionSelection&)> fSelect; // returns the first error
    const char* sChosen;
};

// The list is built before the call, so every criterion in it is applied even when an earlier one
// gave an error; the first error that is not empty comes back.
QString All(std::initializer_list<QString> Errors)
{
    for (const QString& s : Errors)
        if (!s.isEmpty())
            return s;
    return QString();
}

// Session D, the system's, is in no expected string. A limit is passed only by more than its
// value: 60s of idle leaves out A, idle for exactly 60, and 9h leaves out B. An unknown value
// passes no limit: 1h finds B (32400 s) and F (7200 s), but not C, whose time of disconnect is
// unknown.
const TCase Cases[] = {
    {"nothing-asked-is-every-session-but-the-systems", [](auto&) { return QString(); }, "ABCEF"},
    {"state", [](auto& s) { return AddState(s, "disconnected"); }, "BCF"},
    {"state-any-of-two",
     [](auto& s) {
         return All({AddState(s, "Active"), AddState(s, " closing ")});
     },
     "AE"},
    {"disconnected-over",
     [](auto& s) {
         // 8h is 28800 s: B with 32400 s is over it, F with 7200 s is not.
         return All({AddState(s, "disconnected"), SetDisconnectedOver(s, "8h")});
     },
     "B"},
    {"disconnected-over-alone-needs-a-known-time",
     [](auto& s) { return SetDisconnectedOver(s, "1h"); }, "BF"},
    {"disconnected-over-is-more-than", [](auto& s) { return SetDisconnectedOver(s, "9h"); }, ""},
    {"kind-letter-case-aside", [](auto& s) { return AddKind(s, "x2go"); }, "C"},
    {"kind-any-of-two",
     [](auto& s) {
         return All({AddKind(s, "ssh"), AddKind(s, "XRDP")});
     },
     "ABF"},
    {"idle-over-skips-unknown-idle", [](auto& s) { return SetIdleOver(s, "30m"); }, "CE"},
    {"idle-over-is-more-than", [](auto& s) { return SetIdleOver(s, "60s"); }, "CEF"},
    {"user", [](auto& s) { return AddUser(s, "bob"); }, "B"},
    {"user-exactly", [](auto& s) { return AddUser(s, "Bob"); }, ""},
    {"system-never-even-by-name", [](auto& s) { return AddUser(s, "System"); }, ""},
    {"every-criterion-must-hold",
     [](auto& s) {
         // Different criteria narrow the choice, while two values of one criterion widen it: A is
         // ssh but active, B and C are disconnected but of other kinds, so F alone is left.
         return All({AddKind(s, "ssh"), AddState(s, "disconnected")});
     },
     "F"},
};

// GoogleTest finds this by the type's namespace, so it has to stay in the same one as TCase.
void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.sName; }

class SelectionCase : public ::testing::TestWithParam<TCase> {};
} // namespace

TEST_P(SelectionCase, ChoosesTheSessionsThatFit)
{
    TSessionSelection selection;
    // A refused value would leave its criterion out, and the comparison below would then fail for
    // a misleading reason.
    ASSERT_EQ(GetParam().fSelect(selection), QString());
    QString sChosen;
    for (size_t i = 0; i < std::size(Sessions); ++i)
        if (selection.Matches(Sessions[i]))
            sChosen += QLatin1Char(Letters[i]);
    EXPECT_EQ(sChosen, QString::fromUtf8(GetParam().sChosen));
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionCase, ::testing::ValuesIn(Cases), CaseName());

TEST(SessionSelection, WrongValuesAreRefusedWithWordsThatSayWhatFits)
{
    // One selection takes all the refused values, so the last check covers every call before it.
    TSessionSelection s;
    EXPECT_EQ(AddState(s, "sleeping"),
              QStringLiteral("'sleeping' is no state: active, disconnected or closing"));
    EXPECT_TRUE(AddKind(s, "vnc").contains(QStringLiteral("ssh, xrdp, X2Go, console or other")));
    EXPECT_TRUE(SetIdleOver(s, "8 hours").contains(QStringLiteral("90s, 30m, 8h, 2d")));
    EXPECT_TRUE(SetDisconnectedOver(s, "").contains(QStringLiteral("disconnected over")));
    EXPECT_FALSE(AddUser(s, "  ").isEmpty());
    EXPECT_TRUE(s.IsEmpty()) << "nothing wrong is taken";
}

TEST(SessionSelection, EveryStateAndKindWordIsTakenAsTheInterfaceSpellsIt)
{
    for (const QString& sWord : StateWords()) {
        TSessionSelection s;
        // Typed in the wrong letter case, the word must still be stored as the interface spells
        // it; a fresh selection for each word keeps the list at one entry.
        EXPECT_EQ(AddState(s, sWord.toUpper()), QString());
        EXPECT_EQ(s.States, QStringList{sWord});
    }
    for (const QString& sWord : KindWords()) {
        TSessionSelection s;
        EXPECT_EQ(AddKind(s, sWord.toLower()), QString());
        EXPECT_EQ(s.Kinds, QStringList{sWord});
    }
}

TEST(DetailsText, Durations)
{
    struct {
        const char* sText;
        int64_t iSeconds; // -1: refused
    } cases[] = {
        {"90s", 90},     {"30m", 1800}, {"8h", 28800},     {"2d", 172800},
        {"1h30m", 5400}, {"0s", 0},     {"1d12h", 129600}, {"", -1},
        {"8", -1},       {"h", -1},     {"8H", -1},        {"-5m", -1},
        {"8 h", -1},     {"1.5h", -1},  {"1h30", -1},      {"99999999999s", -1},
        {"36600d", -1}, // beyond a hundred years
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sText);
        // No row expects -7, so it tells an untouched variable from one set to 0 or -1.
        int64_t iSeconds = -7;
        EXPECT_EQ(ParseDuration(QString::fromUtf8(c.sText), iSeconds), c.iSeconds >= 0);
        EXPECT_EQ(iSeconds, c.iSeconds >= 0 ? c.iSeconds : -7) << "untouched on failure";
    }
}

TEST(DetailsText, ShortForms)
{
    EXPECT_EQ(DurationText(45), QStringLiteral("45s"));
    EXPECT_EQ(DurationText(720), QStringLiteral("12m"));
    EXPECT_EQ(DurationText(7500), QStringLiteral("2h 5m"));
    // At most two units are shown, so the 59 s are dropped.
    EXPECT_EQ(DurationText(3 * 86400 + 4 * 3600 + 59), QStringLiteral("3d 4h"));
    EXPECT_EQ(DurationText(-1), QString());
    EXPECT_EQ(LoadText(320), QStringLiteral("3.2%"));
    // Load counts hundredths of a percent: 5 is 0.05%, which rounds up to 0.1%.
    EXPECT_EQ(LoadText(5), QStringLiteral("0.1%"));
    EXPECT_EQ(LoadText(12345), QStringLiteral("123.5%"));
    EXPECT_EQ(LoadNumber(0), QStringLiteral("0.0"));
    EXPECT_EQ(MemoryText(512), QStringLiteral("512 KiB"));
    EXPECT_EQ(MemoryText(245760), QStringLiteral("240 MiB"));
    // The input is in KiB: 1258291 / 1048576 is 1.2 GiB.
    EXPECT_EQ(MemoryText(1258291), QStringLiteral("1.2 GiB"));
    EXPECT_EQ(UtcText(0), QStringLiteral("1970-01-01T00:00:00Z"));
    EXPECT_EQ(UtcText(kNow), QStringLiteral("2027-01-15T08:00:00Z"));
    EXPECT_EQ(UtcText(-1), QString());
}
