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

struct TSimSession {
    uint32_t SessionId = 0;
    std::u16string UserName;
    bool bQueryFails = false;
};

struct TSimCall {
    std::string sOperation;
    uint32_t iId = 0;
    std::u16string sTitle;
    std::u16string sMessage;
};

// What the server holds and what was asked of it; shared by every
// connection that the provider opens.
struct TSimState {
    std::vector<TSimSession> Sessions;
    std::vector<ts::TProcessRecord> Processes;
    std::optional<uint32_t> OpenError;             // set: opening fails with it
    std::optional<uint32_t> SessionsError;         // set: session enumeration fails
    std::optional<uint32_t> ProcessesError;        // set: process enumeration fails
    std::map<std::string, uint32_t> CommandErrors; // operation name -> code
    std::vector<TSimCall> Calls;
    std::vector<std::u16string> OpenedNames;
    int iOpenConnections = 0;
    int iProcessEnumerations = 0;
    std::vector<bool> ListingFollows;       // each SetListingFollows, in order
    std::vector<std::string> SudoPasswords; // each SetSudoPassword, in order
};

class TSimServer final : public ts::TServer {
public:
    explicit TSimServer(TSimState& State) : State(State) { ++State.iOpenConnections; }
    ~TSimServer() override { --State.iOpenConnections; }

    bool EnumerateSessions(std::vector<uint32_t>& Sessions) override
    {
        if (State.SessionsError)
            return Fail(*State.SessionsError);
        Sessions.clear();
        for (const TSimSession& s : State.Sessions)
            Sessions.push_back(s.SessionId);
        return true;
    }

    bool QuerySessionUserName(uint32_t SessionId, std::u16string& UserName) override
    {
        for (const TSimSession& s : State.Sessions)
            if (s.SessionId == SessionId) {
                if (s.bQueryFails)
                    return Fail(5);
                UserName = s.UserName;
                return true;
            }
        return Fail(2);
    }

    bool EnumerateProcesses(std::vector<ts::TProcessRecord>& Processes) override
    {
        ++State.iProcessEnumerations;
        if (State.ProcessesError)
            return Fail(*State.ProcessesError);
        Processes = State.Processes;
        return true;
    }

    // A named session must still hold the process, as on a real server.
    bool TerminateProcess(uint32_t ProcessId, uint32_t, std::optional<uint32_t> Session) override
    {
        if (Session && std::none_of(State.Processes.begin(), State.Processes.end(),
                                    [&](const ts::TProcessRecord& p) {
                                        return p.ProcessId == ProcessId && p.SessionId == *Session;
                                    }))
            return Fail(3);
        return Command("kill", ProcessId);
    }
    bool SendMessage(uint32_t SessionId, const std::u16string& Title,
                     const std::u16string& Message) override
    {
        return Command("message", SessionId, Title, Message);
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

    bool Command(const std::string& Operation, uint32_t Id, std::u16string Title = {},
                 std::u16string Message = {})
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
    std::unique_ptr<ts::TServer> OpenServer(const std::u16string& Name, uint32_t& Error) override
    {
        State.OpenedNames.push_back(Name);
        if (State.OpenError) {
            Error = *State.OpenError;
            return nullptr;
        }
        return std::make_unique<TSimServer>(State);
    }

    TSimState State;
};

} // namespace vantor::test
