#include "ts/SshServer.h"

#include "SecretText.h"
#include "Utf.h"
#include "sshlink/ComputerName.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshError.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"
#include "ts/DesktopPlace.h"
#include "ts/SshAnswer.h"
#include "ts/SshScript.h"
#include "ts/TerminalMessage.h"

#include <algorithm>
#include <cerrno>
#include <unordered_map>

namespace ts {

namespace {

using namespace ssh;
using namespace sshlink;

// A whole round trip, connection included, gets this long.
constexpr int kCallTimeoutMs = 60000;
// mawk's status when a file it reads fails, and how often a snapshot is tried.
constexpr int kAwkGaveUp = 2;
constexpr int kSnapshotAttempts = 3;
constexpr char kProcRoot[] = "/proc";

class TSshServer final : public TServer {
public:
    TSshServer(std::string Computer, std::string ControlPath)
        : sComputer(std::move(Computer)), sControlPath(std::move(ControlPath))
    {
    }

    // Connects and takes the first snapshot: a server that cannot be reached
    // fails here, before any action runs.
    bool Open() { return RoundTrip(TVerb::Snapshot, 0, {}, {}); }

    bool EnumerateSessions(std::vector<uint32_t>& Sessions) override
    {
        if (bSessionsServed && !RoundTrip(TVerb::Snapshot, 0, {}, {}))
            return false;
        bSessionsServed = true;
        if (!SnapshotReadable())
            return false;
        std::vector<uint32_t> ids;
        for (const TRemoteSession& session : Answer.Sessions)
            ids.push_back(session.SessionId);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        Sessions = std::move(ids);
        return true;
    }

    bool QuerySessionUserName(uint32_t SessionId, std::u16string& UserName) override
    {
        if (!SnapshotReadable())
            return false;
        auto found = SessionIndex.find(SessionId);
        if (found == SessionIndex.end())
            return Fail(ENOENT);
        UserName = vantor::Utf8ToUtf16(Answer.Sessions[found->second].UserName);
        return true;
    }

    bool EnumerateProcesses(std::vector<TProcessRecord>& Processes) override
    {
        if (bProcessesServed && !RoundTrip(TVerb::Snapshot, 0, {}, {}))
            return false;
        bProcessesServed = true;
        if (!SnapshotReadable())
            return false;
        std::vector<TProcessRecord> records;
        records.reserve(Answer.Processes.size());
        for (const TRemoteProcess& process : Answer.Processes)
            records.push_back(
                {process.SessionId, process.ProcessId, vantor::Utf8ToUtf16(process.Name)});
        Processes = std::move(records);
        return true;
    }

    bool TerminateProcess(uint32_t ProcessId, uint32_t, std::optional<uint32_t> Session) override
    {
        return Command(TVerb::Kill, ProcessId, Session, {});
    }

    bool SendMessage(uint32_t SessionId, const std::u16string& Title,
                     const std::u16string& Message) override
    {
        sDesktopTitle = desktop::DesktopTitle(Title);
        sDesktopText = desktop::DesktopText(Message);
        const bool bSent =
            Command(TVerb::Message, SessionId, {}, BuildTerminalMessage(Title, Message));
        sDesktopTitle.clear();
        sDesktopText.clear();
        return bSent;
    }

    bool DisconnectSession(uint32_t SessionId) override
    {
        return Command(TVerb::Disconnect, SessionId, {}, {});
    }

    bool LogoffSession(uint32_t SessionId) override
    {
        return Command(TVerb::Logoff, SessionId, {}, {});
    }

    uint32_t LastError() const override { return iLastError; }

    void SetListingFollows(bool bFollows) override { bListingFollows = bFollows; }

    void SetSudoPassword(std::string_view Password) override { SudoPassword.Assign(Password); }

private:
    bool Fail(uint32_t Error)
    {
        iLastError = Error;
        return false;
    }

    bool SnapshotReadable()
    {
        if (Answer.SnapshotError != 0)
            return Fail(Answer.SnapshotError);
        return Answer.bHasSnapshot || Fail(EPROTO);
    }

    // One ssh call: the script for Verb, the answer parsed into Answer. Every
    // snapshot serves one session and one process enumeration.
    bool RoundTrip(TVerb Verb, uint32_t Id, std::optional<uint32_t> Session, std::string_view Text)
    {
        TProcessRun run;
        run.Argv = PluginCallArgv(sControlPath, sComputer, kRemoteCommand);
        TScriptOptions options;
        options.Session = Session;
        options.Text = Text;
        options.DesktopTitle = sDesktopTitle;
        options.DesktopText = sDesktopText;
        options.SudoPassword = SudoPassword.View();
        options.ProcRoot = kProcRoot;
        options.bSnapshotAfter = bListingFollows;
        run.Input = BuildScript(Verb, Id, options);
        // The script of a command may hold the password.
        vantor::TWipeAtExit wiper(run.Input);
        run.TimeoutMs = kCallTimeoutMs;
        TProcessResult result;
        TAnswer answer;
        TParse parse = TParse::Malformed;
        bool parsed = false, complete = false;
        for (int attempt = 0; attempt < kSnapshotAttempts; ++attempt) {
            // Over the master when there is one; otherwise (or when it
            // refused the session) ssh connects by itself.
            if (sControlPath.empty() ||
                !RunOverMaster(sControlPath, kRemoteCommand, run.Input, run.TimeoutMs, result))
                RunProcess(run, result);
            parse = result.SpawnError == 0 && !result.bTooLong ? ParseAnswer(result.Out, answer)
                                                               : TParse::Malformed;
            parsed = parse == TParse::Answer;
            complete = parsed && (answer.bHasSnapshot || answer.SnapshotError != 0);
            // Only a snapshot is asked again, and only when the server's awk
            // gave up (a process ended while it was read); a command never.
            if (complete || Verb != TVerb::Snapshot || !parsed || !result.bExited ||
                result.ExitCode != kAwkGaveUp)
                break;
        }
        if (result.bTooLong || parse == TParse::TooLarge)
            return Fail(EMSGSIZE); // more than any real server answers
        // A command's own result counts even when the snapshot after it was cut off.
        if (!complete && !(parsed && Verb != TVerb::Snapshot && answer.bHasResult)) {
            uint32_t error = ErrorFromRun(result);
            if (result.SpawnError == 0 && result.bExited && result.ExitCode != 255 && !parsed)
                error = EPROTO; // something answered, but not our script
            return Fail(error);
        }
        Answer = std::move(answer);
        IndexSessions();
        // An incomplete snapshot serves nobody: the next enumeration fetches anew.
        bSessionsServed = bProcessesServed = !complete;
        return true;
    }

    // The first record of each session: a user is looked up once per process.
    void IndexSessions()
    {
        SessionIndex.clear();
        SessionIndex.reserve(Answer.Sessions.size());
        for (size_t i = 0; i < Answer.Sessions.size(); ++i)
            SessionIndex.emplace(Answer.Sessions[i].SessionId, i);
    }

    // Each command uses the password once: the next one is handed it anew.
    bool Command(TVerb Verb, uint32_t Id, std::optional<uint32_t> Session, std::string_view Text)
    {
        const bool bDone = RoundTrip(Verb, Id, Session, Text);
        SudoPassword.Wipe();
        if (!bDone)
            return false;
        if (!Answer.bHasResult)
            return Fail(EPROTO);
        return Answer.Result == 0 || Fail(Answer.Result);
    }

    std::string sComputer;
    std::string sControlPath;
    vantor::TSecretText SudoPassword;
    // The message's title and text for the desktops, while it is sent.
    std::string sDesktopTitle, sDesktopText;
    TAnswer Answer;
    std::unordered_map<uint32_t, size_t> SessionIndex;
    bool bSessionsServed = false;
    bool bProcessesServed = false;
    bool bListingFollows = true;
    uint32_t iLastError = 0;
};

} // namespace

std::unique_ptr<TServer> OpenSshServer(const std::u16string& Name, uint32_t& Error)
{
    std::string computer = vantor::Utf16ToUtf8(Name);
    if (!IsAcceptableComputerName(computer)) {
        Error = EINVAL;
        return nullptr;
    }
    // A master is ridden on only inside a private folder of ours; without
    // one (missing, or not safe) the call goes ahead with the user's own keys.
    std::string dir = ControlDirectory();
    int dirError = 0;
    std::string controlPath;
    if (CheckControlDirectory(dir, false, dirError))
        controlPath = ControlSocketPath(dir, computer);
    auto server = std::make_unique<TSshServer>(computer, controlPath);
    if (!server->Open()) {
        Error = server->LastError();
        return nullptr;
    }
    return server;
}

} // namespace ts
