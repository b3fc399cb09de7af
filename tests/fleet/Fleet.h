#pragma once
// What a test needs to know of the ssh test fleet (tests/fleet/README.md).
// Header-only so that any test binary can include it.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>

namespace tslssh {

struct TFleet {
    std::string State; // the fleet's folder
    std::string Port;
    std::string Client; // the account the test runs as (keys of its own)
    std::string User1, User2;
    std::string CommaUser; // a name holding a comma; the client's key opens it
    std::string Password1, Password2;
    // Accounts with sudo rights: a rule without password, and one that asks
    // for the account's password. User1 has no sudo rights. bSudo is false
    // where the machine has no sudo.
    std::string SudoNoPasswordUser, SudoPasswordUser;
    std::string SudoNoPasswordPassword, SudoPasswordPassword;
    bool bSudo = false;

    // False when the test does not run inside the fleet (not started by
    // "fleet.sh run"): the test should skip itself then.
    bool Load()
    {
        const char* state = std::getenv("TSLSSH_FLEET");
        if (!state)
            return false;
        State = state;
        std::map<std::string, std::string> conf = ReadPairs(State + "/fleet.conf");
        std::map<std::string, std::string> passwords = ReadPairs(State + "/passwords");
        Port = conf["port"];
        Client = conf["client"];
        User1 = conf["user1"];
        User2 = conf["user2"];
        CommaUser = conf["commauser"];
        Password1 = passwords[User1];
        Password2 = passwords[User2];
        SudoNoPasswordUser = conf["sudonopw"];
        SudoPasswordUser = conf["sudopw"];
        SudoNoPasswordPassword = passwords[SudoNoPasswordUser];
        SudoPasswordPassword = passwords[SudoPasswordUser];
        bSudo = conf["sudo"] == "1";
        return !Port.empty() && !User1.empty() && !Password1.empty();
    }

    // The sshd's log (LogLevel VERBOSE): what reached the server.
    std::string SshdLog() const { return ReadLog("/sshd.log"); }
    size_t CountInLog(const std::string& Text) const { return Count(SshdLog(), Text); }
    // The count once it reaches Expected, or as it stands after Timeout: sshd
    // writes a login's line a moment after the client is in.
    size_t CountInLogReaching(const std::string& Text, size_t Expected,
                              std::chrono::milliseconds Timeout = std::chrono::seconds(5)) const
    {
        const auto deadline = std::chrono::steady_clock::now() + Timeout;
        size_t n = CountInLog(Text);
        while (n < Expected && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            n = CountInLog(Text);
        }
        return n;
    }

    // sudo's log of the fleet's accounts: one line per run or refusal.
    std::string SudoLog() const { return ReadLog("/sudo.log"); }
    size_t CountInSudoLog(const std::string& Text) const { return Count(SudoLog(), Text); }

private:
    std::string ReadLog(const char* Name) const
    {
        std::ifstream in(State + Name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static size_t Count(const std::string& Log, const std::string& Text)
    {
        size_t count = 0;
        for (size_t at = Log.find(Text); at != std::string::npos; at = Log.find(Text, at + 1))
            ++count;
        return count;
    }

    static std::map<std::string, std::string> ReadPairs(const std::string& Path)
    {
        std::map<std::string, std::string> pairs;
        std::ifstream in(Path);
        std::string line;
        while (std::getline(in, line)) {
            size_t eq = line.find('=');
            if (eq != std::string::npos)
                pairs[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return pairs;
    }
};

} // namespace tslssh
