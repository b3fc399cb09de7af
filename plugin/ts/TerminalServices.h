#pragma once
// The terminal-services layer: the only way the plug-in reaches a server.
// A provider opens a server by name; the open server answers the operations
// that the listing and the commands need. Every failing operation returns
// false and leaves its errno-style code in LastError().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

struct TProcessRecord {
    uint32_t SessionId = 0;
    uint32_t ProcessId = 0;
    std::u16string ProcessName;
};

class TServer {
public:
    virtual ~TServer() = default;

    virtual bool EnumerateSessions(std::vector<uint32_t>& Sessions) = 0;
    virtual bool QuerySessionUserName(uint32_t SessionId, std::u16string& UserName) = 0;
    virtual bool EnumerateProcesses(std::vector<TProcessRecord>& Processes) = 0;
    // With a Session, only a process that still belongs to that session is
    // ended; any other fails with ESRCH, nothing signalled.
    virtual bool TerminateProcess(uint32_t ProcessId, uint32_t ExitCode,
                                  std::optional<uint32_t> Session) = 0;
    // Returns without waiting for anybody to read the message.
    virtual bool SendMessage(uint32_t SessionId, const std::u16string& Title,
                             const std::u16string& Message) = 0;
    virtual bool DisconnectSession(uint32_t SessionId) = 0;
    virtual bool LogoffSession(uint32_t SessionId) = 0;

    virtual uint32_t LastError() const = 0;

    // Whether a listing follows the commands from now on (at first it does).
    // A provider that answers a command together with a fresh table of the
    // server leaves the table out while none follows.
    virtual void SetListingFollows(bool /*bFollows*/) {}

    // The password the computer was opened with, for the commands that
    // follow, or none (empty). A provider whose server asks for it again
    // (sudo) keeps its own copy and overwrites it once it is used or replaced.
    virtual void SetSudoPassword(std::string_view /*Password*/) {}
};

class TProvider {
public:
    virtual ~TProvider() = default;
    // The empty name and "LocalHost" (any case) address the local computer.
    // On failure returns null and sets Error.
    virtual std::unique_ptr<TServer> OpenServer(const std::u16string& Name, uint32_t& Error) = 0;
};

// The provider the exported functions use: local /proc, or ssh for other names.
TProvider& DefaultProvider();

} // namespace ts
