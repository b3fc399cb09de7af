#pragma once
// Reads what the remote script answers: after the line "TSL1", an optional
// command result "R code" (with "U 1" before or after it when the requests
// that follow in its run can go to one run of the root code, SshRootLoop.h),
// then either "X code" (the server's processes cannot be read) or the
// snapshot: "S id<TAB>user" per session, "P pid<TAB>session<TAB>name" per
// process, and "E" as the last line. Names escape
// backslash, TAB and line feed as \\, \t and \n, and are cut at
// kMaxNameBytes. Pure: no ssh here, and the entry for fuzzing.
//
// A snapshot with details (the script asked with them) has longer lines, all
// of its "S" and "P" lines alike:
//   S id<TAB>user<TAB>kind<TAB>state<TAB>client<TAB>logon<TAB>since<TAB>idle
//   P pid<TAB>session<TAB>name<TAB>owner<TAB>cpu-ms<TAB>KiB<TAB>age-ms
// kind one of ssh, xrdp, x2go, console, other; state active, disconnected,
// closing or empty (unknown); client and owner escaped as names and cut at
// kMaxNameBytes; logon, since (disconnected since) and idle decimal seconds
// (the first two since the epoch), each empty when unknown; the numbers of
// a process decimal, at most 20 digits and within 64 bits.

#include "ts/NameLimit.h"
#include "ts/TerminalServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts::ssh {

// The most sessions and processes an answer may hold: above what a real
// server runs (pid_max allows more, memory does not), low enough that a
// hostile one costs us little more memory than the bytes it sends.
inline constexpr size_t kMaxSessions = 16384;
inline constexpr size_t kMaxProcesses = 262144;
// The longest line: a name escaped in full, far beyond the cap, still fits.
inline constexpr size_t kMaxLineBytes = 65536;

enum class TParse { Answer, Malformed, TooLarge };

// The snapshot's own records, so that a listing takes them without a copy.
using TRemoteProcess = TProcessRecord;
using TRemoteSession = TSessionRecord; // empty user: the session has none

struct TAnswer {
    bool bHasResult = false;
    uint32_t Result = 0;        // errno-style; 0 = the command succeeded
    bool bRootLoop = false;     // "U 1": the rest of the run may use the root loop
    bool bHasSnapshot = false;  // a complete snapshot, up to "E"
    bool bHasDetails = false;   // its lines carry the details
    uint32_t SnapshotError = 0; // "X code": the processes could not be read
    std::vector<TRemoteSession> Sessions;
    std::vector<TRemoteProcess> Processes;
};

// Reads an answer as it arrives: every chunk in order to Feed, then Finish.
// It keeps the records and the one line not yet ended, never the text.
class TAnswerReader {
public:
    // Into is emptied and filled as the lines come.
    explicit TAnswerReader(TAnswer& Into);

    // False once the text is no answer, or too large: the rest is ignored.
    bool Feed(std::string_view Chunk);
    // The outcome at the end of the text, as ParseAnswer gives it.
    TParse Finish();

private:
    void FeedHeader(std::string_view& Chunk);
    void TakeLine(std::string_view Line);
    TParse ParseLine(std::string_view Line);
    // Whether a line of DetailsCount fields is the form of this snapshot.
    bool TakeForm(std::string_view Fields, size_t DetailsCount);

    TAnswer& Answer;
    TParse Outcome = TParse::Answer;
    bool bInBody = false;
    // Before the header: how much of "TSL1" the line so far is, or more
    // than that once it can no longer be the header.
    size_t iHeaderMatched = 0;
    // Whether the snapshot's lines so far are of the form with details:
    // unset until its first "S" or "P" line.
    std::optional<bool> Details;
    std::string sLine; // the body's line not yet ended
};

// Malformed when the text is not an answer at all (no "TSL1" line, a
// malformed line, lines with details and lines without in one snapshot),
// TooLarge past kMaxSessions, kMaxProcesses or
// kMaxLineBytes; an answer cut off before "E" parses with bHasSnapshot
// false, a line cut off mid-way as if it had not come.
TParse ParseAnswer(std::string_view Text, TAnswer& Answer);

} // namespace ts::ssh
