#pragma once
// A real login session for the root tests: a leader that writes a login uid
// (and so gets a fresh audit session id) and members that switch to a test
// user. Everything is ended by pid when the object goes.
#include <string>
#include <sys/types.h>
#include <vector>

// Makes a system user for the run and deletes it again.
class TTestUser {
public:
    explicit TTestUser(const std::string& sName);
    ~TTestUser();
    bool Exists() const { return uid != uid_t(-1); }
    std::string sName;
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
};

class TLoginSession {
public:
    // sName is the members' process name (at most 15 characters).
    TLoginSession(const TTestUser& User, int iMembers, const char* sName = "tslscr-member");
    ~TLoginSession();
    bool Ready() const { return iSessionId != 0 && int(Members.size()) == iMembers; }
    unsigned iSessionId = 0;
    std::vector<pid_t> Members;

private:
    int iMembers;
    pid_t Leader = -1;
};

// True when the process is gone or only its zombie is left; waits up to iMilliseconds.
bool WaitUntilGone(pid_t Pid, int iMilliseconds = 10000);
