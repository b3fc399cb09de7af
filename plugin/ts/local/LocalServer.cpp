#include "ts/local/LocalServer.h"

#include "sshlink/FileDescriptor.h"
#include "ts/NameLimit.h"
#include "ts/TerminalMessage.h"
#include "ts/local/DetailReader.h"
#include "ts/local/Logind.h"
#include "ts/local/OtherUsers.h"
#include "ts/local/ProcSnapshot.h"
#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"
#include "ts/local/ResetKind.h"
#include "ts/local/SessionReaper.h"
#include "ts/local/TerminalWrite.h"
#include "ts/local/UserNames.h"
#include "ts/local/X2GoSuspend.h"
#include "ts/local/XrdpConnection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>

namespace ts {

namespace {

class TLocalServer final : public TServer {
public:
    explicit TLocalServer(const TLocalConfig& Config) : Config(Config), Logind(Config.LogindRoot) {}

    bool Snapshot(TSnapshot& Out) override
    {
        if (!Refresh(bDetails))
            return false;
        std::vector<uint32_t> ids{0};
        for (const proc::TSessionEntry& session : Table.Sessions)
            ids.push_back(session.SessionId);
        for (uint32_t id : Logind.Sessions())
            ids.push_back(id);
        std::sort(ids.begin() + 1, ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        TSnapshot snapshot;
        snapshot.Sessions.reserve(ids.size());
        for (uint32_t id : ids) {
            std::string userName;
            if (!SessionUser(id, userName))
                continue;
            TSessionRecord& session = snapshot.Sessions.emplace_back();
            session.SessionId = id;
            session.UserName = std::move(userName);
        }
        TDetailClock clock;
        if (bDetails) {
            clock = ReadDetailClock(Config.ProcRoot);
            FillSessionDetails(Table, Logind, Config.ProcRoot, Config.DevRoot, clock,
                               snapshot.Sessions);
        }
        snapshot.Processes.reserve(Table.Processes.size());
        for (proc::TProcEntry& entry : Table.Processes) {
            TProcessRecord& process = snapshot.Processes.emplace_back();
            process.SessionId = entry.SessionId;
            process.ProcessId = entry.ProcessId;
            process.ProcessName = std::move(entry.Comm);
            if (bDetails)
                FillProcessDetails(entry, clock, UserNames, process);
        }
        Out = std::move(snapshot);
        return true;
    }

    void SetDetails(bool bWanted) override { bDetails = bWanted; }

    bool TerminateProcess(uint32_t ProcessId, std::optional<uint32_t> Session) override
    {
        if (!IsSignallableProcessId(ProcessId))
            return Fail(ESRCH);
        if (!Session) {
            if (::kill(static_cast<pid_t>(ProcessId), SIGKILL) != 0)
                return Fail(errno);
            return true;
        }
        // The process descriptor first: whatever the id names later, the
        // signal reaches the process whose session was read after it.
        const pid_t pid = static_cast<pid_t>(ProcessId);
        sshlink::TFileDescriptor process(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
        if (!process.Valid() && (errno != ENOSYS || Config.bKillByDescriptorOnly))
            return Fail(errno);
        sshlink::TFileDescriptor root(
            ::open(Config.ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        sshlink::TFileDescriptor dir(root.Valid()
                                         ? ::openat(root.Get(), std::to_string(ProcessId).c_str(),
                                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                         : -1);
        uint32_t session = 0;
        if (!dir.Valid() ||
            !proc::ReadProcessSession(root.Get(), ProcessId, dir.Get(), !Logind.Runs(), session) ||
            session != *Session)
            return Fail(ESRCH);
        if (Config.bOtherUsersOnly && !MayActOnProcess(dir.Get(), session))
            return false;
        const int sent = process.Valid()
                             ? static_cast<int>(::syscall(SYS_pidfd_send_signal, process.Get(),
                                                          SIGKILL, nullptr, 0))
                             : ::kill(pid, SIGKILL);
        return sent == 0 || Fail(errno);
    }

    bool SendMessage(uint32_t SessionId, std::string_view Title, std::string_view Message) override
    {
        if (!MayActOnSession(SessionId))
            return false;
        std::vector<uint32_t> processes, terminals;
        if (!SessionMembers(SessionId, &processes, &terminals))
            return false;
        desktop::TDeliveryResult onTerminals{!terminals.empty(), 0};
        if (!terminals.empty()) {
            std::string text = BuildTerminalMessage(Title, Message);
            bool delivered = false;
            int error = 0;
            for (uint32_t terminal : terminals)
                delivered = WriteToTerminal(terminal, text, error) || delivered;
            onTerminals.Error = delivered ? 0 : static_cast<uint32_t>(error);
        }
        const desktop::TDeliveryResult onDesktop =
            SendToDesktops(SessionId, processes, Title, Message);
        const uint32_t result = desktop::CombineMessageResults(onTerminals, onDesktop);
        return result == 0 || Fail(static_cast<int>(result));
    }

    // A desktop loses its client and runs on; a terminal session is hung up.
    bool DisconnectSession(uint32_t SessionId) override
    {
        if (!IsEndableSession(SessionId))
            return Fail(EPERM);
        if (!MayActOnSession(SessionId))
            return false;
        std::vector<uint32_t> processes;
        if (!SessionMembers(SessionId, &processes, nullptr))
            return false;
        switch (KindOf(SessionId)) {
        case TResetKind::Xrdp:
            return EndXrdpClient(SessionId);
        case TResetKind::X2Go:
            return SuspendX2Go(SessionId);
        case TResetKind::Terminal:
            break;
        }
        return SignalAll(SessionId, processes, SIGHUP);
    }

    bool LogoffSession(uint32_t SessionId) override
    {
        if (!IsEndableSession(SessionId))
            return Fail(EPERM);
        if (!MayActOnSession(SessionId))
            return false;
        if (Logind.ManagesSession(SessionId) && Logind.TerminateSession(SessionId))
            return true;
        std::vector<uint32_t> processes;
        if (!SessionMembers(SessionId, &processes, nullptr))
            return false;
        // Each member as it is now: the same pid with another start time later
        // is another process.
        std::vector<TReapedProcess> members;
        sshlink::TFileDescriptor root(
            ::open(Config.ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        uint64_t started = 0;
        for (uint32_t pid : processes)
            if (root.Valid() && proc::ReadStartTime(root.Get(), pid, started))
                members.push_back({pid, started});
        // The reaper starts first: should the caller belong to the session,
        // SIGTERM may end it before it could start anything.
        int error = 0;
        if (!StartSessionReaper(Config.ProcRoot.c_str(), SessionId, !Logind.Runs(), members,
                                Config.LogoffGraceMilliseconds, error))
            return Fail(error);
        return SignalAll(SessionId, processes, SIGTERM);
    }

    uint32_t LastError() const override { return iLastError; }

private:
    bool Fail(int Error)
    {
        iLastError = static_cast<uint32_t>(Error);
        return false;
    }

    bool Refresh(bool bWithDetails = false)
    {
        int error = 0;
        if (!proc::TakeSnapshot(Config.ProcRoot.c_str(), !Logind.Runs(), Table, error,
                                bWithDetails))
            return Fail(error);
        SessionIndex.clear();
        for (size_t i = 0; i < Table.Sessions.size(); ++i)
            SessionIndex.emplace(Table.Sessions[i].SessionId, i);
        return true;
    }

    // The owner read through the process's directory, after its session. A
    // desktop without a login uid is its account's, as the listing reads it.
    bool MayActOnProcess(int DirFd, uint32_t SessionId)
    {
        uint32_t realUid = 0, loginUid = 0;
        if (!proc::ReadProcessOwner(DirFd, realUid, loginUid))
            return Fail(ESRCH);
        if (loginUid == proc::kUnsetAuditId && SessionId != 0 && Refresh()) {
            auto found = SessionIndex.find(SessionId);
            if (found != SessionIndex.end())
                loginUid = Table.Sessions[found->second].UserUid;
        }
        return IsOtherUsersProcess(realUid, SessionId, loginUid, Logind.SessionUid(SessionId)) ||
               Fail(EPERM);
    }

    // A session's user cannot change while it lives (a new login uid makes
    // a new session), so the table read now holds until the action.
    bool MayActOnSession(uint32_t SessionId)
    {
        if (!Config.bOtherUsersOnly)
            return true;
        if (SessionId == 0)
            return Fail(EPERM);
        if (!Refresh())
            return false;
        const std::optional<uint32_t> logindUid = Logind.SessionUid(SessionId);
        auto found = SessionIndex.find(SessionId);
        if (found == SessionIndex.end() && !logindUid)
            return Fail(ESRCH);
        // The account a session runs as: its login uid, or a desktop's user.
        const uint32_t userUid = found == SessionIndex.end()
                                     ? proc::kUnsetAuditId
                                     : Table.Sessions[found->second].UserUid;
        return IsOtherUsersSession(SessionId, userUid, logindUid) || Fail(EPERM);
    }

    // The user of a session of the table just read: logind's record, else
    // the name of the account it runs as; the system session has none.
    // False for a session that neither knows.
    bool SessionUser(uint32_t SessionId, std::string& UserName)
    {
        if (SessionId == 0)
            return true;
        // Neither logind's files nor the account database bound a name.
        std::string logindUser;
        if (Logind.SessionUser(SessionId, logindUser)) {
            UserName = LimitName(logindUser);
            return true;
        }
        auto found = SessionIndex.find(SessionId);
        if (found == SessionIndex.end())
            return false;
        const uint32_t uid = Table.Sessions[found->second].UserUid;
        if (uid != proc::kUnsetAuditId)
            UserName = LimitName(UserNames.NameOf(uid));
        return true;
    }

    // The processes and controlling terminals of a session, freshly read;
    // ESRCH when it has no process.
    bool SessionMembers(uint32_t SessionId, std::vector<uint32_t>* Processes,
                        std::vector<uint32_t>* Terminals)
    {
        if (!Refresh())
            return false;
        const uint32_t self = static_cast<uint32_t>(::getpid());
        bool found = false;
        for (const proc::TProcEntry& entry : Table.Processes) {
            if (entry.SessionId != SessionId)
                continue;
            found = true;
            if (Processes && entry.ProcessId != self)
                Processes->push_back(entry.ProcessId);
            if (Terminals && entry.TtyNr != 0 &&
                std::find(Terminals->begin(), Terminals->end(), entry.TtyNr) == Terminals->end())
                Terminals->push_back(entry.TtyNr);
        }
        // The caller itself is signalled last, after every other member.
        if (Processes && found &&
            std::any_of(Table.Processes.begin(), Table.Processes.end(),
                        [&](const proc::TProcEntry& e) {
                            return e.ProcessId == self && e.SessionId == SessionId;
                        }))
            Processes->push_back(self);
        return found || Fail(ESRCH);
    }

    // The system session has no user, so no desktop of its own.
    desktop::TDeliveryResult SendToDesktops(uint32_t SessionId,
                                            const std::vector<uint32_t>& Processes,
                                            std::string_view Title, std::string_view Message)
    {
        auto found = SessionIndex.find(SessionId);
        if (SessionId == 0 || found == SessionIndex.end())
            return {};
        bool unreadable = false;
        const std::vector<desktop::TDesktopPlace> places = desktop::FindDesktopPlaces(
            Config.ProcRoot, Processes, Table.Sessions[found->second].UserUid, unreadable);
        return desktop::ShowOnDesktops(places, unreadable, Title, Message, Config.Desktop);
    }

    TResetKind KindOf(uint32_t SessionId) const { return ResetKindOf(Table, SessionId); }

    // Ends the xrdp process serving the session's client, if one does: a
    // desktop without a client is left as it is.
    bool EndXrdpClient(uint32_t SessionId)
    {
        std::vector<uint32_t> members, candidates;
        for (const proc::TProcEntry& entry : Table.Processes) {
            // Not the manager's own: it may hold what it inherited of other logins.
            if (entry.SessionId == SessionId && !entry.bRootManager)
                members.push_back(entry.ProcessId);
            else if (entry.SessionId != SessionId && entry.Comm == xrdp::kConnectionName)
                candidates.push_back(entry.ProcessId);
        }
        unsigned ended = 0;
        int error = 0;
        if (!xrdp::EndServingConnections(Config.ProcRoot, members, candidates, ended, error))
            return Fail(error);
        return true;
    }

    bool SuspendX2Go(uint32_t SessionId)
    {
        for (const proc::TProcEntry& entry : Table.Processes)
            if (entry.SessionId == SessionId && entry.Comm == desktop::kX2GoAgentName) {
                const uint32_t result =
                    desktop::SuspendX2GoSession(Config.ProcRoot, entry.ProcessId, Config.Desktop);
                return result == 0 || Fail(static_cast<int>(result));
            }
        return Fail(ESRCH);
    }

    // Success when at least one process took the signal. Each is checked
    // again to be in the session through its open /proc directory, and the
    // signal goes through that directory: a number taken by another process
    // meanwhile is never signalled.
    bool SignalAll(uint32_t SessionId, const std::vector<uint32_t>& Processes, int Signal)
    {
        bool any = false;
        int error = ESRCH;
        sshlink::TFileDescriptor root(
            ::open(Config.ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.Valid())
            return Fail(errno);
        const bool bXrdpTrees = !Logind.Runs();
        for (uint32_t pid : Processes) {
            if (!IsSignallableProcessId(pid))
                continue;
            sshlink::TFileDescriptor dir(::openat(root.Get(), std::to_string(pid).c_str(),
                                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            uint32_t session = 0;
            if (!dir.Valid() ||
                !proc::ReadProcessSession(root.Get(), pid, dir.Get(), bXrdpTrees, session) ||
                session != SessionId)
                continue;
            if (proc::SignalProcessDir(dir.Get(), pid, Signal))
                any = true;
            else if (errno != ESRCH || !any)
                error = errno;
        }
        return any || Fail(error);
    }

    TLocalConfig Config;
    TLogind Logind;
    TUserNames UserNames;
    // The last table read of /proc, and where each session's entry is in it.
    proc::TProcSnapshot Table;
    std::unordered_map<uint32_t, size_t> SessionIndex;
    uint32_t iLastError = 0;
    bool bDetails = false;
};

} // namespace

bool IsSignallableProcessId(uint32_t ProcessId)
{
    return ProcessId != 0 && ProcessId <= static_cast<uint32_t>(INT_MAX);
}

bool IsEndableSession(uint32_t SessionId) { return SessionId != 0; }

std::unique_ptr<TServer> OpenLocalServer(const TLocalConfig& Config, uint32_t& Error)
{
    if (::access(Config.ProcRoot.c_str(), R_OK | X_OK) != 0) {
        Error = static_cast<uint32_t>(errno);
        return nullptr;
    }
    return std::make_unique<TLocalServer>(Config);
}

std::unique_ptr<TServer> OpenLocalServer(uint32_t& Error)
{
    static const TLocalConfig kDefault;
    return OpenLocalServer(kDefault, Error);
}

} // namespace ts
