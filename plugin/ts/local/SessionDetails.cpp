#include "ts/local/SessionDetails.h"

#include "ts/local/DetailText.h"

#include <algorithm>

namespace ts::details {

namespace {

// Whether the client is there: xrdp by its connection, a terminal session
// by the process that holds its connection (sshd, login).
TSessionState StateOf(TSessionKind Kind, const TSessionFacts& Facts)
{
    if (Facts.LogindState == "closing")
        return TSessionState::Closing;
    if (!Facts.bMembers)
        return TSessionState::Unknown;
    switch (Kind) {
    case TSessionKind::Xrdp:
        return Facts.Link == TClientLink::Connected ? TSessionState::Active
               : Facts.Link == TClientLink::Absent  ? TSessionState::Disconnected
                                                    : TSessionState::Unknown;
    case TSessionKind::X2Go:
        break; // its agent alone does not say whether a client is attached
    case TSessionKind::Ssh:
        return Facts.bSshd ? TSessionState::Active : TSessionState::Disconnected;
    case TSessionKind::Console:
        // A graphical seat has no login process; logind's seat stands for it.
        return Facts.bLogin || Facts.bLogindSeat ? TSessionState::Active
                                                 : TSessionState::Disconnected;
    case TSessionKind::Other:
        // Nothing tells whether a client ever was there (a cron job has none).
        return Facts.bTerminal ? TSessionState::Active : TSessionState::Unknown;
    }
    return TSessionState::Unknown;
}

std::string ClientOf(TSessionKind Kind, const TSessionFacts& Facts)
{
    if (proc::IsPlainAddress(Facts.RemoteHost))
        return Facts.RemoteHost;
    if (Kind == TSessionKind::Xrdp)
        return Facts.LinkClient;
    if ((Kind == TSessionKind::Ssh || Kind == TSessionKind::X2Go) && Facts.SshClient)
        return *Facts.SshClient;
    return {};
}

} // namespace

TSessionKind KindOf(const TSessionFacts& Facts, bool bEnvironment)
{
    // X2Go runs over ssh, so the desktops come first.
    if (Facts.ResetKind == TResetKind::Xrdp || Facts.LogindService == "xrdp-sesman")
        return TSessionKind::Xrdp;
    if (Facts.ResetKind == TResetKind::X2Go)
        return TSessionKind::X2Go;
    if (Facts.LogindService == "sshd" || Facts.bSshd)
        return TSessionKind::Ssh;
    if (Facts.bLogindSeat || Facts.bLogin || Facts.bConsoleTty)
        return TSessionKind::Console;
    if (bEnvironment && Facts.SshClient)
        return TSessionKind::Ssh;
    return TSessionKind::Other;
}

bool NeedsEnvironment(const TSessionFacts& Facts)
{
    const TSessionKind kind = KindOf(Facts, false);
    return kind == TSessionKind::Other ||
           ((kind == TSessionKind::Ssh || kind == TSessionKind::X2Go) &&
            !proc::IsPlainAddress(Facts.RemoteHost));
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
    const bool desktop = Session.Kind == TSessionKind::Xrdp || Session.Kind == TSessionKind::X2Go;
    Session.IdleSeconds =
        desktop || Facts.LastInput < 0 ? -1 : std::max<int64_t>(0, Now - Facts.LastInput);
    // No record says when the client went: its latest sign stands for it.
    Session.DisconnectedSince = Session.State == TSessionState::Disconnected
                                    ? std::max(Facts.LastInput, Facts.NewestStart)
                                    : -1;
}

} // namespace ts::details
