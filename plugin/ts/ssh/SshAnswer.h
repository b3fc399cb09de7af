#pragma once
// Reads what the remote script answers: after the line "TSL1", an optional
// command result "R code", then either "X code" (the server's processes
// cannot be read) or the snapshot: "S id<TAB>user" per session, "P pid<TAB>
// session<TAB>name" per process, and "E" as the last line. Names escape
// backslash, TAB and line feed as \\, \t and \n, and are cut at
// kMaxNameBytes. Pure: no ssh here, and the entry for fuzzing.

#include "ts/NameLimit.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ts::ssh {

// The most sessions and processes an answer may hold: far above any real
// server, low enough to bound what a hostile one can make us keep.
inline constexpr size_t kMaxSessions = 65536;
inline constexpr size_t kMaxProcesses = 1048576;

enum class TParse { Answer, Malformed, TooLarge };

struct TRemoteProcess {
    uint32_t ProcessId = 0;
    uint32_t SessionId = 0;
    std::string Name; // bytes as the server keeps them
};

struct TRemoteSession {
    uint32_t SessionId = 0;
    std::string UserName; // empty: the session has no user
};

struct TAnswer {
    bool bHasResult = false;
    uint32_t Result = 0;        // errno-style; 0 = the command succeeded
    bool bHasSnapshot = false;  // a complete snapshot, up to "E"
    uint32_t SnapshotError = 0; // "X code": the processes could not be read
    std::vector<TRemoteSession> Sessions;
    std::vector<TRemoteProcess> Processes;
};

// Malformed when the text is not an answer at all (no "TSL1" line, a
// malformed line), TooLarge past kMaxSessions or kMaxProcesses; an answer
// cut off before "E" parses with bHasSnapshot false.
TParse ParseAnswer(std::string_view Text, TAnswer& Answer);

} // namespace ts::ssh
