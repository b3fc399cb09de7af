#include "ts/ssh/SshServer.h"

#include "SecretText.h"
#include "sshlink/ComputerName.h"
#include "sshlink/ControlPath.h"
#include "sshlink/MasterAccount.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshError.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"
#include "ts/DesktopPlace.h"
#include "ts/TerminalMessage.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshRootLoop.h"
#include "ts/ssh/SshScript.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <unordered_map>
#include <vector>

namespace ts {

namespace {

using namespace ssh;
using namespace sshlink;

// A whole round trip, connection included, gets this long.
constexpr int kCallTimeoutMs = 60000;
// mawk's status when a file it reads fails, and how often a snapshot is tried.
constexpr int kAwkGaveUp = 2;
constexpr int kSnapshotAttempts = 3;
// How long the root loop may take to start, or to answer one kill.
constexpr int kLoopTimeoutMs = kSudoTimeoutSeconds * 1000;
constexpr char kProcRoot[] = "/proc";

// The answer's records as the seam holds them, taken over without a copy:
// one session record per id (the first), by ascending id.
TSnapshot TakeSnapshot(TAnswer& Answer)
{
    TSnapshot snapshot;
    snapshot.Sessions = std::move(Answer.Sessions);
    std::stable_sort(
        snapshot.Sessions.begin(), snapshot.Sessions.end(),
        [](const TSessionRecord& a, const TSessionRecord& b) { return a.SessionId < b.SessionId; });
    snapshot.Sessions.erase(std::unique(snapshot.Sessions.begin(), snapshot.Sessions.end(),
                                        [](const TSessionRecord& a, const TSessionRecord& b) {
                                            return a.SessionId == b.SessionId;
                                        }),
                            snapshot.Sessions.end());
    snapshot.Processes = std::move(Answer.Processes);
    return snapshot;
}

// The answer read as it arrives: ssh's output is never held whole.
class TAnswerSink final : public TOutputSink {
public:
    explicit TAnswerSink(TAnswer& Into) : Reader(Into) {}
    void Take(std::string_view Bytes) override { Reader.Feed(Bytes); }
    TParse Finish() { return Reader.Finish(); }

private:
    TAnswerReader Reader;
};

class TSshServer final : public TServer {
public:
    TSshServer(std::string Computer, std::string Account, std::string ControlPath, bool Details)
        : sComputer(std::move(Computer)), sAccount(std::move(Account)),
          sControlPath(std::move(ControlPath)), bDetails(Details)
    {
    }

    // Connects and takes the first snapshot: a server that cannot be reached
    // fails here, before any action runs. The snapshot serves the first listing.
    bool Open() { return RoundTrip(TVerb::Snapshot, 0, {}, {}); }

    bool Snapshot(TSnapshot& Out) override
    {
        // The table that the opening or the last command brought serves one
        // listing; any other listing asks the server anew, as does one that
        // wants details the table lacks.
        if (Pending && bDetails && !Pending->bDetails)
            Pending.reset();
        if (!Pending && !RoundTrip(TVerb::Snapshot, 0, {}, {}))
            return false;
        std::optional<TTable> taken = std::move(Pending);
        Pending.reset();
        if (!taken)
            return Fail(EPROTO);
        if (taken->Error != 0)
            return Fail(taken->Error);
        Out = std::move(taken->Snapshot);
        return true;
    }

    bool TerminateProcess(uint32_t ProcessId, std::optional<uint32_t> Session) override
    {
        if (std::optional<uint32_t> code = LoopKill(ProcessId, Session))
            return *code == 0 || Fail(*code);
        const bool bDone = Command(TVerb::Kill, ProcessId, Session, {});
        // The kill needed root, and root is to be had without a password:
        // what follows in this run goes to one run of the root code.
        bLoopWanted = bLoopWanted || (bRootLoop && !bListingFollows);
        return bDone;
    }

    bool SendMessage(uint32_t SessionId, std::string_view Title, std::string_view Message) override
    {
        sDesktopTitle = desktop::DesktopTitle(Title);
        sDesktopText = desktop::DesktopText(Message);
        const std::string text = BuildTerminalMessage(Title, Message);
        const bool bSent = SessionCommand(TVerb::Message, SessionId, text);
        sDesktopTitle.clear();
        sDesktopText.clear();
        return bSent;
    }

    bool DisconnectSession(uint32_t SessionId) override
    {
        return SessionCommand(TVerb::Disconnect, SessionId, {});
    }

    bool LogoffSession(uint32_t SessionId) override
    {
        return SessionCommand(TVerb::Logoff, SessionId, {});
    }

    uint32_t LastError() const override { return iLastError; }

    void SetListingFollows(bool bFollows) override { bListingFollows = bFollows; }

    void SetDetails(bool bWanted) override { bDetails = bWanted; }

    void SetSudoPassword(std::string_view Password) override { SudoPassword.Assign(Password); }

private:
    bool Fail(uint32_t Error)
    {
        iLastError = Error;
        return false;
    }

    // The root loop of the run, open with Texts for its messages (any, when
    // none are given); false when there is none to be had (the request then
    // takes the single path).
    bool LoopReady(const TMessageTexts* Texts)
    {
        if (Loop.IsOpen() && Texts &&
            (Texts->Text != sLoopText || Texts->DesktopTitle != sLoopTitle ||
             Texts->DesktopText != sLoopDesktopText))
            Loop.Close();
        if (Loop.IsOpen())
            return true;
        const TMessageTexts texts = Texts ? *Texts : TMessageTexts{};
        if (sControlPath.empty() ||
            !Loop.Open(sControlPath, OurMaster(), LoopCode(texts, kProcRoot), kLoopTimeoutMs)) {
            bLoopWanted = false;
            return false;
        }
        sLoopText = texts.Text;
        sLoopTitle = texts.DesktopTitle;
        sLoopDesktopText = texts.DesktopText;
        return true;
    }

    // After a request through the loop: what the table held is changed, so
    // the next listing reads anew; the run's last request ends the loop.
    void LoopDone()
    {
        SudoPassword.Wipe();
        Pending.reset();
        if (bListingFollows)
            Loop.Close();
    }

    // A kill of a run through the root loop, opened at the first request
    // after one that needed root; nothing when there is none to be had (the
    // kill then takes the single path).
    std::optional<uint32_t> LoopKill(uint32_t ProcessId, std::optional<uint32_t> Session)
    {
        if (!bLoopWanted || LoopKillLine(ProcessId, Session).empty() || !LoopReady(nullptr))
            return std::nullopt;
        std::optional<uint32_t> code = Loop.Kill(ProcessId, Session);
        LoopDone();
        return code;
    }

    // A session verb through the root loop, on the processes that the run's
    // table lists in the session (and, for a disconnect, the processes named
    // xrdp, one of which may serve it); the loop checks each. Nothing as for
    // a kill; a message whose request went out is never sent twice, so a
    // loop lost then fails it.
    std::optional<uint32_t> LoopSession(TVerb Verb, uint32_t SessionId, std::string_view Text)
    {
        // A text too long for root's side: the single path writes what the
        // account may write itself.
        if (!bLoopWanted || (Verb == TVerb::Message && (Text.size() * 5 > kSudoTextMax ||
                                                        sDesktopText.size() * 5 > kSudoTextMax)))
            return std::nullopt;
        const TMessageTexts texts{Text, sDesktopTitle, sDesktopText};
        if (!LoopReady(Verb == TVerb::Message ? &texts : nullptr))
            return std::nullopt;
        std::vector<uint32_t> candidates;
        if (auto found = Members.find(SessionId); found != Members.end())
            candidates = found->second;
        if (Verb == TVerb::Disconnect)
            candidates.insert(candidates.end(), XrdpProcesses.begin(), XrdpProcesses.end());
        const TLoopVerb verb = Verb == TVerb::Logoff       ? TLoopVerb::Logoff
                               : Verb == TVerb::Disconnect ? TLoopVerb::Disconnect
                                                           : TLoopVerb::Message;
        bool bSent = false;
        std::optional<uint32_t> code = Loop.SessionVerb(verb, SessionId, candidates, bSent);
        LoopDone();
        if (!code && bSent && Verb == TVerb::Message)
            return ETIMEDOUT;
        return code;
    }

    // The processes of each session in a table, and those named xrdp: what
    // the run's session verbs through the loop act on.
    void IndexTable(const TSnapshot& Table)
    {
        Members.clear();
        XrdpProcesses.clear();
        for (const TProcessRecord& process : Table.Processes) {
            Members[process.SessionId].push_back(process.ProcessId);
            if (process.ProcessName == "xrdp")
                XrdpProcesses.push_back(process.ProcessId);
        }
    }

    bool SessionCommand(TVerb Verb, uint32_t SessionId, std::string_view Text)
    {
        // The table the server was opened with is the run's: its first
        // command takes its place, and the loop needs it after that.
        if (Pending)
            IndexTable(Pending->Snapshot);
        if (std::optional<uint32_t> code = LoopSession(Verb, SessionId, Text))
            return *code == 0 || Fail(*code);
        const bool bDone = Command(Verb, SessionId, {}, Text);
        bLoopWanted = bLoopWanted || (bRootLoop && !bListingFollows);
        return bDone;
    }

    // One ssh call: the script for Verb; the command's result goes to
    // iResult, the table (or why the server could not read it) to Pending.
    bool RoundTrip(TVerb Verb, uint32_t Id, std::optional<uint32_t> Session, std::string_view Text)
    {
        bRootLoop = false;
        TProcessRun run;
        // ssh is never handed the socket: only a master that RunOverMaster
        // checked carries a call, any other the call passes by.
        run.Argv = PluginCallArgv({}, sComputer, sAccount, kRemoteCommand);
        TScriptOptions options;
        options.Session = Session;
        options.Text = Text;
        options.DesktopTitle = sDesktopTitle;
        options.DesktopText = sDesktopText;
        options.SudoPassword = SudoPassword.View();
        options.ProcRoot = kProcRoot;
        options.bSnapshotAfter = bListingFollows;
        options.bDetails = bDetails;
        run.Input = BuildScript(Verb, Id, options);
        // The script of a command may hold the password.
        vantor::TWipeAtExit wiper(run.Input);
        run.TimeoutMs = kCallTimeoutMs;
        TProcessResult result;
        TAnswer answer;
        TParse parse = TParse::Malformed;
        bool parsed = false, complete = false;
        for (int attempt = 0; attempt < kSnapshotAttempts; ++attempt) {
            TAnswerSink sink(answer);
            run.OutSink = &sink;
            // Over the master when there is one; otherwise (or when it
            // refused the session) ssh connects by itself.
            if (sControlPath.empty() || !RunOverMaster(sControlPath, kRemoteCommand, run.Input,
                                                       run.TimeoutMs, result, OurMaster(), &sink))
                RunProcess(run, result);
            run.OutSink = nullptr;
            parse = sink.Finish();
            if (result.SpawnError != 0 || result.bTooLong)
                parse = TParse::Malformed;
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
        bHasResult = answer.bHasResult;
        iResult = answer.Result;
        bRootLoop = answer.bRootLoop;
        // An incomplete table serves nobody: the next listing fetches anew.
        Pending.reset();
        if (complete)
            Pending = TTable{answer.SnapshotError, answer.bHasDetails, TakeSnapshot(answer)};
        return true;
    }

    // A master is ours to ride on only when it was opened for this computer
    // and account at this socket: a kept one of another program, or of an
    // account asked before, never carries a command or the password.
    std::function<bool(pid_t)> OurMaster() const
    {
        return
            [this](pid_t Master) { return IsMasterFor(Master, sControlPath, sComputer, sAccount); };
    }

    // Each command uses the password once: the next one is handed it anew.
    bool Command(TVerb Verb, uint32_t Id, std::optional<uint32_t> Session, std::string_view Text)
    {
        const bool bDone = RoundTrip(Verb, Id, Session, Text);
        SudoPassword.Wipe();
        if (!bDone)
            return false;
        if (!bHasResult)
            return Fail(EPROTO);
        return iResult == 0 || Fail(iResult);
    }

    std::string sComputer;
    std::string sAccount;
    std::string sControlPath;
    vantor::TSecretText SudoPassword;
    // The message's title and text for the desktops, while it is sent.
    std::string sDesktopTitle, sDesktopText;
    // The table of the last round trip, until a listing takes it; Error is
    // the server's "X code" when it could not read its processes.
    struct TTable {
        uint32_t Error = 0;
        bool bDetails = false;
        TSnapshot Snapshot;
    };
    std::optional<TTable> Pending;
    bool bHasResult = false;
    uint32_t iResult = 0;
    bool bRootLoop = false;
    // The run's privileged acts go to Loop: a request of the run needed root
    // and had it. The texts it was opened with, for its messages.
    bool bLoopWanted = false;
    TRootLoop Loop;
    std::string sLoopText, sLoopTitle, sLoopDesktopText;
    // The run's table: its processes by session, and those named xrdp.
    std::unordered_map<uint32_t, std::vector<uint32_t>> Members;
    std::vector<uint32_t> XrdpProcesses;
    bool bListingFollows = true;
    bool bDetails = false;
    uint32_t iLastError = 0;
};

} // namespace

std::unique_ptr<TServer> OpenSshServer(std::string_view Name, std::string_view Account,
                                       uint32_t& Error, bool bDetails)
{
    std::string computer(Name);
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
        controlPath = ControlSocketPath(dir, computer, Account);
    auto server =
        std::make_unique<TSshServer>(computer, std::string(Account), controlPath, bDetails);
    if (!server->Open()) {
        Error = server->LastError();
        return nullptr;
    }
    return server;
}

} // namespace ts
