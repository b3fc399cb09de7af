#pragma once
// Runs one ssh client process: feeds it standard input, gathers its output
// and error text, and ends it when the deadline passes. Plain C++ so the
// manager's credential connection and the plug-in share it.

#include "sshlink/NonBlockingIo.h"
#include "sshlink/OutputSink.h"

#include <functional>
#include <string>
#include <vector>

namespace sshlink {

struct TProcessRun {
    std::vector<std::string> Argv;     // Argv[0] is looked up in PATH
    std::vector<std::string> ExtraEnv; // NAME=value entries added to ours
    std::string Input;                 // written to standard input, then EOF
    int TimeoutMs = 30000;
    // When false, the run ends as soon as the process has exited, even if a
    // child it left behind (ssh -f) still holds the output open.
    bool bAwaitOutputEnd = true;
    // An extra descriptor to watch (the password socket) and what to do when
    // it becomes readable. It is watched until OnWatchFd answers false (it
    // closed the descriptor) or the descriptor fails.
    int WatchFd = -1;
    std::function<bool()> OnWatchFd;
    // Where standard output goes as it arrives instead of Out (null: Out).
    TOutputSink* OutSink = nullptr;
};

struct TProcessResult {
    int SpawnError = 0; // errno of a process that could not start
    bool bTimedOut = false;
    bool bTooLong = false; // ended when the answer passed kMaxAnswerBytes
    bool bExited = false;  // ended by exit() rather than a signal
    int ExitCode = -1;
    int Signal = 0;
    std::string Out; // empty when the output went to a sink
    std::string Err;
};

// False only when the process could not be started (SpawnError set).
bool RunProcess(const TProcessRun& Run, TProcessResult& Result);

} // namespace sshlink
