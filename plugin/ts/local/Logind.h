#pragma once
// What systemd-logind records, read from its runtime files, and its
// session termination through loginctl. Used only while logind runs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ts {

// What logind's runtime file records of a session for its details.
struct TLogindSession {
    std::string State;      // online, active or closing
    std::string Service;    // the PAM service that made it, e.g. sshd
    std::string RemoteHost; // the client's address or name
    bool bSeat = false;     // on a seat, or a virtual terminal above 0
};

class TLogind {
public:
    // RuntimeRoot is logind's runtime folder ("/run/systemd").
    explicit TLogind(std::string RuntimeRoot);

    bool Runs() const { return bRuns; }
    // The sessions that logind lists, by their ids (SessionIds.h): numeric
    // names and "cN".
    std::vector<uint32_t> Sessions() const;
    // The user logind records for a session; false when it has none.
    bool SessionUser(uint32_t SessionId, std::string& UserName) const;
    // The uid logind records for a session; nothing when it has none.
    std::optional<uint32_t> SessionUid(uint32_t SessionId) const;
    // The record of a session for its details; false when logind has none.
    bool SessionRecord(uint32_t SessionId, TLogindSession& Session) const;
    bool ManagesSession(uint32_t SessionId) const;
    // Asks logind to end the session, named by its logind name; false when
    // that could not be done.
    bool TerminateSession(uint32_t SessionId) const;

private:
    std::string SessionFile(uint32_t SessionId) const;

    std::string RuntimeRoot;
    bool bRuns = false;
};

} // namespace ts
