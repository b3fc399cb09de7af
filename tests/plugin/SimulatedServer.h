#pragma once
// A server held in memory behind the terminal-services interface: the
// plug-in's logic runs against it without touching the machine.

#include "ts/TerminalServices.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantor::test {

struct TSimCall {
    std::string sOperation;
    uint32_t iId = 0;
    std::string sTitle;
    std::string sMessage;
};

// What the server holds and what was asked of it; shared by every
// connection that the provider opens.
struct TSimState {
    std::vector<ts::TSessionRecord> Sessions; // listed as they stand here
    std::vector<ts::TProcessRecord> Processes;
    std::optional<uint32_t> OpenError;             // set: opening fails with it
    std::optional<uint32_t> SnapshotError;         // set: the snapshot fails with it
    std::map<std::string, uint32_t> CommandErrors; // operation name -> code
    std::vector<TSimCall> Calls;
    std::vector<std::string> OpenedNames;
    int iOpenConnections = 0;
    int iSnapshots = 0;
    std::vector<bool> ListingFollows;       // each SetListingFollows, in order
    std::vector<std::string> SudoPasswords; // each SetSudoPassword, in order
};

class TSimServer final : public ts::TServer {
public:
    explicit TSimServer(TSimState& State) : State(State) { ++State.iOpenConnections; }
    ~TSimServer() override { --State.iOpenConnections; }

    bool Snapshot(ts::TSnapshot& Snapshot) override
    {
        ++State.iSnapshots;
        if (State.SnapshotError)
            return Fail(*State.SnapshotError);
        Snapshot = {State.Sessions, State.Processes};
        return true;
    }

    // A named session must still hold the process, as on a real server.
    bool TerminateProcess(uint32_t ProcessId, std::optional<uint32_t> Session) override
    {
        if (Session && std::none_of(State.Processes.begin(), State.Processes.end(),
                                    [&](const ts::TProcessRecord& p) {
                                        return p.ProcessId == ProcessId && p.SessionId == *Session;
                                    }))
            return Fail(3);
        return Command("kill", ProcessId);
    }
    bool SendMessage(uint32_t SessionId, std::string_view Title, std::string_view Message) override
    {
        return Command("message", SessionId, std::string(Title), std::string(Message));
    }
    bool DisconnectSession(uint32_t SessionId) override { return Command("disconnect", SessionId); }
    bool LogoffSession(uint32_t SessionId) override { return Command("logoff", SessionId); }
    uint32_t LastError() const override { return iLastError; }
    void SetListingFollows(bool bFollows) override { State.ListingFollows.push_back(bFollows); }
    void SetSudoPassword(std::string_view Password) override
    {
        State.SudoPasswords.emplace_back(Password);
    }

private:
    bool Fail(uint32_t Error)
    {
        iLastError = Error;
        return false;
    }

    bool Command(const std::string& Operation, uint32_t Id, std::string Title = {},
                 std::string Message = {})
    {
        State.Calls.push_back({Operation, Id, std::move(Title), std::move(Message)});
        auto error = State.CommandErrors.find(Operation);
        return error == State.CommandErrors.end() || Fail(error->second);
    }

    TSimState& State;
    uint32_t iLastError = 0;
};

class TSimProvider final : public ts::TProvider {
public:
    std::unique_ptr<ts::TServer> OpenServer(std::string_view Name, uint32_t& Error) override
    {
        State.OpenedNames.emplace_back(Name);
        if (State.OpenError) {
            Error = *State.OpenError;
            return nullptr;
        }
        return std::make_unique<TSimServer>(State);
    }

    TSimState State;
};

} // namespace vantor::test
