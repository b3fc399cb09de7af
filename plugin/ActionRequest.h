#pragma once
// One request handle of the plug-in: the named values of the current
// request, the output of the last action, and the steps that produce it.
// A handle is used by one thread at a time; handles share nothing.

#include "SecretText.h"
#include "ts/TerminalServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantor {

// The longest listing handed to the host, in UTF-16 code units: a real
// server of 100,000 processes lists a few million. Beyond it the listing
// fails with EMSGSIZE rather than grow without end.
inline constexpr size_t kMaxListingUnits = 32u * 1024 * 1024;

class TActionRequest {
public:
    // ComputerName is UTF-8, as the interface gives it. Provider opens the
    // server for each action; it must outlive the request.
    TActionRequest(std::string ComputerName, ts::TProvider& Provider);

    // The sudo password goes to a buffer of its own, never among the values.
    void SetValue(std::u16string Name, std::u16string Value);
    // The same from the interface's UTF-8: the password's bytes are kept as
    // they come, with no converted copy.
    void SetValueUtf8(std::string_view Name, std::string_view Value);
    void Clear();
    // Runs Action (its bytes taken one by one as characters) and returns the
    // result; Output then points at the UTF-8 output, owned by this object.
    int32_t Execute(const std::u16string& Action, const char*& Output);

    std::u16string GetValue(std::u16string_view Name) const;
    // True when the host said that another request for this computer follows
    // at once: a command then answers briefly and the server stays open.
    bool MoreFollows() const;
    // True when the host asked for the details of sessions and processes.
    bool DetailsWanted() const;
    int32_t RunAction(const std::u16string& Action);
    bool OpenServer();
    void CloseServer();

    int32_t ListProcesses(uint32_t ExcludeProcessId, uint32_t ExcludeSessionId);
    // The user of a session of the last listing; empty when it has none.
    std::u16string FindSessionUser(uint32_t SessionId) const;

    int32_t KillProcess();
    int32_t SendSessionMessage();
    int32_t DisconnectSession();
    int32_t LogoffSession();

    const std::u16string& GetOutputText() const { return OutputText; }

private:
    // Appends Failure, the code and ")" to the output; yields 0.
    int32_t AppendFailure(const char16_t* Failure, uint32_t Code);
    void IndexSessionUsers(const std::vector<ts::TSessionRecord>& Sessions);
    int32_t EndSession(const char16_t* Failure, bool (ts::TServer::*Operation)(uint32_t));
    // The answer of a command that succeeded: the listing without what it
    // removed, or while more follow a short answer, what it removed kept for
    // the listing at the end of the run.
    int32_t AnswerCommand(uint32_t ExcludeProcessId, uint32_t ExcludeSessionId);
    // The answer of a command that failed; at the end of a run whose
    // commands succeeded before, the listing they owe comes first.
    int32_t FailCommand(const char16_t* Failure, uint32_t Code);
    bool ExcludedInRun(const ts::TProcessRecord& Process) const;
    void EndRun();

    std::unique_ptr<ts::TServer> ServerHandle;
    std::vector<std::u16string> NameList;
    std::vector<std::u16string> ValueList;
    // Each session's user, and the same as the listing's field ("System"
    // when it has none), converted once per listing, not once per process.
    struct TSessionUser {
        std::u16string Name;
        std::u16string Field;
        const ts::TSessionRecord* Record = nullptr; // of the snapshot being listed
    };
    std::vector<TSessionUser> SessionUsers;
    // Session id -> its entry in SessionUsers.
    std::unordered_map<uint32_t, size_t> SessionIndex;
    std::u16string OutputText;
    // Handed to the server for the action, wiped when the action is done.
    TSecretText SudoPassword;
    // What the commands of the current run removed, and whether one of them
    // answered briefly: the run's last answer must then be a listing.
    std::unordered_set<uint32_t> RunExcludedProcesses;
    std::unordered_set<uint32_t> RunExcludedSessions;
    bool bListingOwed = false;
    const std::string sComputerName;
    ts::TProvider& Provider;
    std::string sOutputUtf8;
};

} // namespace vantor
