// The rules of a local session's details, one row per rule: what the facts
// gathered from /proc, logind, terminals and sockets make of kind, state,
// client and times.

#include "ts/local/SessionDetails.h"

#include <gtest/gtest.h>

#include <functional>

namespace ts::details {
namespace {

// Runs DecideDetails and NeedsEnvironment on facts filled in by hand, against a clock fixed at
// 1000000, so that no result depends on the machine. A row of kRows pairs a lambda, which changes
// a common baseline of facts, with the kind, state, client and times expected from it, and one
// loop runs the whole table. Two further tests check when a session's environment has to be read,
// and that session 0 keeps its defaults whatever the facts say.
constexpr int64_t kNow = 1'000'000;
constexpr char kClient[] = "192.0.2.7";

// A row that leaves out the last three fields still checks them: no client, and -1 for a time that
// is not known.
struct TRow {
    const char* sName;
    std::function<void(TSessionFacts&)> Facts; // on top of: members, started 900000
    TSessionKind Kind;
    TSessionState State;
    const char* sClient = "";
    int64_t Idle = -1;
    int64_t Since = -1;
};

const TRow kRows[] = {
    {"sshd-member-active",
     [](TSessionFacts& f) {
         f.bSshd = f.bTerminal = true;
         f.SshClient = kClient;
         // Idle time is the clock less the last input: 1000000 - 999940 = 60. An active session
         // has no time of disconnection, so Since stays -1.
         f.LastInput = kNow - 60;
     },
     TSessionKind::Ssh, TSessionState::Active, kClient, 60},
    {"sleep-left-behind-by-ssh",
     [](TSessionFacts& f) {
         f.SshClient = kClient;
         // With no sshd among the members, the client address still makes the session ssh, but a
         // disconnected one. The newest process start, 990000, serves as the time since when.
         f.NewestStart = 990000;
     },
     TSessionKind::Ssh, TSessionState::Disconnected, kClient, -1, 990000},
    {"tmux-input-after-its-newest-process",
     [](TSessionFacts& f) {
         f.SshClient = kClient;
         f.bTerminal = true;
         f.NewestStart = 990000;
         // The later of newest start and last input counts as the disconnection: 995000 beats
         // 990000. Idle is 1000000 - 995000 = 5000.
         f.LastInput = 995000;
     },
     TSessionKind::Ssh, TSessionState::Disconnected, kClient, 5000, 995000},
    {"logind-remote-host-before-environment",
     [](TSessionFacts& f) {
         f.LogindService = "sshd";
         f.LogindState = "active";
         f.RemoteHost = "host.example";
         // Differs from RemoteHost on purpose, so that the expected client shows which source won.
         f.SshClient = "10.9.9.9";
         f.bSshd = true;
     },
     TSessionKind::Ssh, TSessionState::Active, "host.example"},
    {"logind-remote-host-not-plain",
     [](TSessionFacts& f) {
         f.LogindService = "sshd";
         // The line break and the comma make this host not plain, so it is dropped whole, not
         // cleaned up, and the client comes from SshClient.
         f.RemoteHost = "evil\r\nLocalHost,x";
         f.SshClient = "10.9.9.9";
         f.bSshd = true;
     },
     TSessionKind::Ssh, TSessionState::Active, "10.9.9.9"},
    {"logind-service-alone-makes-ssh",
     [](TSessionFacts& f) {
         f.LogindService = "sshd";
         f.NewestStart = 950000;
     },
     TSessionKind::Ssh, TSessionState::Disconnected, "", -1, 950000},
    {"logind-closing",
     [](TSessionFacts& f) {
         // Closing wins over the disconnected state that a missing sshd would otherwise give, and
         // no time of disconnection is reported with it.
         f.LogindState = "closing";
         f.SshClient = kClient;
     },
     TSessionKind::Ssh, TSessionState::Closing, kClient},
    {"console-login",
     [](TSessionFacts& f) {
         f.bLogin = f.bConsoleTty = f.bTerminal = true;
         f.LastInput = kNow - 7;
     },
     TSessionKind::Console, TSessionState::Active, "", 7},
    {"console-before-environment",
     [](TSessionFacts& f) {
         // A terminal alone does not make a console active: bLogin is left unset here, and the
         // state becomes disconnected.
         f.bConsoleTty = f.bTerminal = true;
         f.SshClient = kClient; // never read for a console
         f.LastInput = 980000;
         f.NewestStart = 970000;
     },
     TSessionKind::Console, TSessionState::Disconnected, "", 20000, 980000},
    {"graphical-seat",
     [](TSessionFacts& f) {
         f.bLogindSeat = true;
         // A seat session needs neither a login process nor a terminal: logind's "online" is
         // enough for active.
         f.LogindState = "online";
     },
     TSessionKind::Console, TSessionState::Active},
    {"xrdp-served",
     [](TSessionFacts& f) {
         f.ResetKind = TResetKind::Xrdp;
         f.Link = TClientLink::Connected;
         // The address of the connected link goes before SshClient, which is set as well.
         f.LinkClient = "198.51.100.9";
         f.SshClient = kClient;
         f.LastInput = kNow - 5; // an xterm's terminal is not the desktop's input
     },
     TSessionKind::Xrdp, TSessionState::Active, "198.51.100.9"},
    {"xrdp-by-logind-service",
     [](TSessionFacts& f) {
         f.LogindService = "xrdp-sesman";
         // Absent is a finding, and gives disconnected. The row after this one leaves Link at its
         // default and gets unknown instead.
         f.Link = TClientLink::Absent;
         f.NewestStart = 960000;
     },
     TSessionKind::Xrdp, TSessionState::Disconnected, "", -1, 960000},
    {"xrdp-sockets-unreadable", [](TSessionFacts& f) { f.ResetKind = TResetKind::Xrdp; },
     TSessionKind::Xrdp, TSessionState::Unknown},
    {"x2go-runs-over-ssh",
     [](TSessionFacts& f) {
         f.ResetKind = TResetKind::X2Go;
         // An sshd member would make a plain session ssh and active. Here it decides neither, and
         // only the client is taken from the ssh side.
         f.bSshd = true;
         f.SshClient = kClient;
     },
     TSessionKind::X2Go, TSessionState::Unknown, kClient},
    {"other-with-terminal", [](TSessionFacts& f) { f.bTerminal = true; }, TSessionKind::Other,
     TSessionState::Active},
    {"other-without-terminal-is-unknown", [](TSessionFacts&) {}, TSessionKind::Other,
     TSessionState::Unknown},
    {"logind-record-without-processes",
     [](TSessionFacts& f) {
         // Without members, "online" is not enough for active. Kind and client still come from
         // logind's record.
         f.bMembers = false;
         f.LogindState = "online";
         f.LogindService = "sshd";
         f.RemoteHost = "203.0.113.1";
     },
     TSessionKind::Ssh, TSessionState::Unknown, "203.0.113.1"},
    {"input-in-the-future",
     [](TSessionFacts& f) {
         f.bTerminal = true;
         // The difference would be -30. It is reported as 0, since a negative value would be
         // confused with -1 for unknown.
         f.LastInput = kNow + 30;
     },
     TSessionKind::Other, TSessionState::Active, "", 0},
};

TEST(SessionDetails, EachRuleOfKindStateClientAndTimes)
{
    for (const TRow& row : kRows) {
        TSessionFacts facts;
        facts.bMembers = true;
        facts.FirstStart = 900000;
        facts.NewestStart = 900000;
        // Runs after the baseline is set, so that a row can also take something back, as the one
        // that clears bMembers does.
        row.Facts(facts);
        TSessionRecord session;
        session.SessionId = 42;
        // The id must not be 0 here, because the system session ignores the facts.
        DecideDetails(42, facts, kNow, session);
        EXPECT_EQ(session.Kind, row.Kind) << row.sName;
        EXPECT_EQ(session.State, row.State) << row.sName;
        EXPECT_EQ(session.Client, row.sClient) << row.sName;
        EXPECT_EQ(session.IdleSeconds, row.Idle) << row.sName;
        EXPECT_EQ(session.DisconnectedSince, row.Since) << row.sName;
        // No row changes FirstStart, so this is 900000 throughout, even for the row without
        // members.
        EXPECT_EQ(session.LogonTime, facts.FirstStart) << row.sName;
    }
}

// The environment is read only where it decides the kind (other without
// it) or gives the client (ssh and X2Go without logind's).
TEST(SessionDetails, TheEnvironmentIsReadWhereItTellsSomething)
{
    struct {
        const char* sName;
        std::function<void(TSessionFacts&)> Facts;
        bool bNeeds;
    } const cases[] = {
        {"other", [](TSessionFacts&) {}, true},
        {"sshd-member", [](TSessionFacts& f) { f.bSshd = true; }, true},
        {"ssh-with-remote-host",
         [](TSessionFacts& f) {
             f.bSshd = true;
             f.RemoteHost = "192.0.2.1";
         },
         false},
        {"ssh-with-remote-host-not-plain",
         [](TSessionFacts& f) {
             f.bSshd = true;
             // The space makes the host unusable as a client, so the environment is still needed
             // to find one.
             f.RemoteHost = "a b";
         },
         true},
        {"x2go", [](TSessionFacts& f) { f.ResetKind = TResetKind::X2Go; }, true},
        {"xrdp", [](TSessionFacts& f) { f.ResetKind = TResetKind::Xrdp; }, false},
        {"console", [](TSessionFacts& f) { f.bLogin = true; }, false},
    };
    for (const auto& c : cases) {
        TSessionFacts facts;
        facts.bMembers = true;
        c.Facts(facts);
        EXPECT_EQ(NeedsEnvironment(facts), c.bNeeds) << c.sName;
    }
}

TEST(SessionDetails, TheSystemSessionStaysUnknown)
{
    TSessionFacts facts;
    // Under another id these facts give an active ssh session with a client, as the first row of
    // kRows shows.
    facts.bMembers = facts.bSshd = facts.bTerminal = true;
    facts.SshClient = kClient;
    facts.FirstStart = 1;
    facts.LastInput = kNow - 1;
    TSessionRecord session;
    DecideDetails(0, facts, kNow, session);
    EXPECT_EQ(session.Kind, TSessionKind::Other);
    EXPECT_EQ(session.State, TSessionState::Unknown);
    EXPECT_EQ(session.Client, "");
    EXPECT_EQ(session.LogonTime, -1);
    EXPECT_EQ(session.IdleSeconds, -1);
    EXPECT_EQ(session.DisconnectedSince, -1);
}

} // namespace
} // namespace ts::details
