#include "ts/local/SessionDetails.h"

#include "ts/local/DetailText.h"

#include <algorithm>

namespace ts::details {

namespace {

bool IsDesktop(TSessionKind Kind)
{
    return Kind == TSessionKind::Xrdp || Kind == TSessionKind::X2Go;
}

// Whether the client is there: a desktop by its connection, a terminal
// session by the process that holds its connection (sshd, login).
TSessionState StateOf(TSessionKind Kind, const TSessionFacts& Facts)
{
    if (Facts.LogindState == "closing")
        return TSessionState::Closing;
    if (!Facts.bMembers)
        return TSessionState::Unknown;
    switch (Kind) {
    case TSessionKind::Xrdp:
    case TSessionKind::X2Go:
        return Facts.Link == TClientLink::Connected ? TSessionState::Active
               : Facts.Link == TClientLink::Absent  ? TSessionState::Disconnected
                                                    : TSessionState::Unknown;
    case TSessionKind::Ssh:
        return Facts.bSshd ? TSessionState::Active : TSessionState::Disconnected;
    case TSessionKind::Console: {
        // A graphical seat has no login process; logind knows it is there.
        const bool seated =
            Facts.bLogindSeat && (Facts.LogindState == "active" || Facts.LogindState == "online");
        return Facts.bLogin || seated ? TSessionState::Active : TSessionState::Disconnected;
    }
    case TSessionKind::Other:
        break;
    }
    // Nothing tells whether a client ever was there (a cron job has none).
    return Facts.bTerminal ? TSessionState::Active : TSessionState::Unknown;
}

std::string ClientOf(TSessionKind Kind, const TSessionFacts& Facts)
{
    if (Kind == TSessionKind::Xrdp && !Facts.LinkClient.empty())
        return proc::PrintableAddress(Facts.LinkClient);
    if (!Facts.RemoteHost.empty())
        return proc::PrintableAddress(Facts.RemoteHost);
    if (Kind != TSessionKind::Xrdp && Facts.SshConnection)
        return proc::PrintableAddress(proc::SshClientOf(*Facts.SshConnection));
    return {};
}

} // namespace

TSessionKind KindOf(const TSessionFacts& Facts)
{
    // X2Go runs over ssh, so the desktops come first.
    if (Facts.ResetKind == TResetKind::Xrdp)
        return TSessionKind::Xrdp;
    if (Facts.ResetKind == TResetKind::X2Go)
        return TSessionKind::X2Go;
    if (Facts.LogindService == "sshd" || Facts.bSshd || Facts.SshConnection)
        return TSessionKind::Ssh;
    if (Facts.bLogindSeat || Facts.bLogin || Facts.bConsoleTty)
        return TSessionKind::Console;
    return TSessionKind::Other;
}

void DecideDetails(uint32_t SessionId, const TSessionFacts& Facts, int64_t Now,
                   TSessionRecord& Session)
{
    if (SessionId == 0)
        return;
    Session.Kind = KindOf(Facts);
    Session.State = StateOf(Session.Kind, Facts);
    Session.Client = ClientOf(Session.Kind, Facts);
    Session.LogonTime = Facts.FirstStart;
    // A desktop's input reaches its X server, not a terminal; logind keeps
    // its idle hint out of its runtime files.
    Session.IdleSeconds = IsDesktop(Session.Kind) || Facts.LastInput < 0
                              ? -1
                              : std::max<int64_t>(0, Now - Facts.LastInput);
    // No record says when the client went: its latest sign stands for it.
    Session.DisconnectedSince = Session.State == TSessionState::Disconnected
                                    ? std::max(Facts.LastInput, Facts.NewestStart)
                                    : -1;
}

} // namespace ts::details
