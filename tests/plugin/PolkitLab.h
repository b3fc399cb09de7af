#pragma once
// A polkit of the test's own: in a mount and PID namespace of the test, a
// system D-Bus on the standard socket path (which setuid pkexec insists on),
// the real polkitd reading the standard folders, over which the namespace
// lays the build tree's policy and a rules file that grants the action to a
// test group, a /dev/log that the test reads, and three test accounts: a
// member of that group, an outsider, and a victim whose processes they act
// on. Everything in the namespace ends with it; the accounts are removed by
// the lab, by the process that started it, or by the next run.

#include "LabAccounts.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct TLabRun {
    int Status = -1; // as waitpid gives it
    std::string Out;
    int ExitCode() const;
};

struct TLabPaths {
    std::string Policy;                   // the build tree's policy file
    std::string Action;                   // the action id it declares
    std::vector<std::string> Executables; // what the test accounts must be able to run
};

class TPolkitLab {
public:
    // Runs Body as init of a new PID namespace with the lab set up, and
    // returns its exit status; 77 when the lab cannot be had here (not root,
    // a program missing, no namespaces). Call from a single-threaded main().
    static int Run(const TLabPaths& Paths, const std::function<int(TPolkitLab&)>& Body);

    const TLabAccount& Member() const { return AccountMember; }
    const TLabAccount& Outsider() const { return AccountOutsider; }
    const TLabAccount& Victim() const { return AccountVictim; }

    // Ends polkitd, or starts it again; false when that failed.
    bool StopPolkit();
    bool StartPolkit();

    // The system log lines that arrived since the last call.
    std::vector<std::string> TakeLog();

    // Runs Argv with Env, as As when given (else root), with Stdin as its
    // standard input (or /dev/null), and gathers its standard output.
    static TLabRun RunProgram(const std::vector<std::string>& Argv,
                              const std::vector<std::string>& Env, const TLabAccount* As,
                              int Stdin = -1);

    TPolkitLab(const TPolkitLab&) = delete;
    TPolkitLab& operator=(const TPolkitLab&) = delete;

private:
    explicit TPolkitLab(std::string Tag) : Tag(std::move(Tag)) {}
    ~TPolkitLab();
    // Empty on success, else what failed.
    std::string SetUp(const TLabPaths& Paths);
    std::string StartBus();
    std::string StartLog();

    std::string Tag;
    TLabAccount AccountMember, AccountOutsider, AccountVictim;
    pid_t BusPid = -1;
    pid_t PolkitPid = -1;
    int PolkitOutput = -1;
    pid_t LogPid = -1;
    int LogLines = -1;
    unsigned LogMarks = 0;
    std::string LogPending; // read, not yet taken
};
