#pragma once
// The terminal-services layer: the only way the plug-in reaches a server.
// A provider opens a server by name; the open server answers a listing with
// one snapshot and carries out the commands. Every text is UTF-8. Every
// failing operation returns false, leaves its out-parameter untouched and
// its errno-style code in LastError().

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// What kind of login a session is, by how it was made.
enum class TSessionKind : uint8_t { Other, Ssh, Xrdp, X2Go, Console };

// Whether a client is there: Unknown for the system session and where no
// rule applies.
enum class TSessionState : uint8_t { Unknown, Active, Disconnected, Closing };

struct TSessionRecord {
    uint32_t SessionId = 0;
    std::string UserName; // empty: the session has no user (the system session)

    // Filled only when details are asked for (SetDetails); times are the
    // server's, in seconds since the epoch; -1 is unknown.
    TSessionKind Kind = TSessionKind::Other;
    TSessionState State = TSessionState::Unknown;
    std::string Client;             // the client's address as text; empty when unknown
    int64_t LogonTime = -1;         // the start of the session's earliest process
    int64_t DisconnectedSince = -1; // only while disconnected
    int64_t IdleSeconds = -1;
};

struct TProcessRecord {
    uint32_t SessionId = 0;
    uint32_t ProcessId = 0;
    std::string ProcessName; // bytes as the server keeps them

    // Filled only when details are asked for (SetDetails).
    std::string Owner;      // the account of its real uid; the number when it has no name
    uint64_t CpuMs = 0;     // user and system time used so far
    uint64_t MemoryKiB = 0; // resident
    uint64_t AgeMs = 0;     // how long ago it started, as of the snapshot
};

// Everything a listing needs of one server, read at one time.
struct TSnapshot {
    std::vector<TSessionRecord> Sessions;  // one record per session, by ascending id
    std::vector<TProcessRecord> Processes; // in the server's own order
};

class TServer {
public:
    virtual ~TServer() = default;

    virtual bool Snapshot(TSnapshot& Snapshot) = 0;

    // With a Session, only a process that still belongs to that session is
    // ended; any other fails with ESRCH, nothing signalled.
    virtual bool TerminateProcess(uint32_t ProcessId, std::optional<uint32_t> Session) = 0;
    // Returns without waiting for anybody to read the message.
    virtual bool SendMessage(uint32_t SessionId, std::string_view Title,
                             std::string_view Message) = 0;
    virtual bool DisconnectSession(uint32_t SessionId) = 0;
    virtual bool LogoffSession(uint32_t SessionId) = 0;

    virtual uint32_t LastError() const = 0;

    // Whether a listing follows the commands from now on (at first it does).
    // A provider that answers a command together with a fresh snapshot of the
    // server leaves the snapshot out while none follows.
    virtual void SetListingFollows(bool /*bFollows*/) {}

    // Whether the snapshots from now on carry the details of each session
    // and process (at first they do not: they cost more reads).
    virtual void SetDetails(bool /*bDetails*/) {}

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
    virtual std::unique_ptr<TServer> OpenServer(std::string_view Name, uint32_t& Error) = 0;
    // The same as the remote account Account (UTF-8; empty: the user's own
    // default), which only a provider of remote servers has to heed.
    virtual std::unique_ptr<TServer> OpenServerAs(std::string_view Name, std::string_view Account,
                                                  uint32_t& Error)
    {
        (void)Account;
        return OpenServer(Name, Error);
    }
    // The same for a request that wants the details (SetDetails) from its
    // first listing on: a provider that reads a snapshot while it opens the
    // server reads that one with them, rather than a second one after it.
    virtual std::unique_ptr<TServer> OpenServerForDetails(std::string_view Name,
                                                          std::string_view Account, uint32_t& Error)
    {
        return OpenServerAs(Name, Account, Error);
    }
};

// The provider the exported functions use: local /proc, or ssh for other names.
TProvider& DefaultProvider();

} // namespace ts
