/*
 * Makes a temporary system account and a real kernel login session with processes in it. The
 * constructor forks a leader, which takes on the account's login uid, reads the session id the
 * kernel then assigns, and forks members that drop to the account and sleep. One pipe carries the
 * results back in a fixed order: the session id, then one pid per member. The parent reads them in
 * that order and then waits for the members' user switch.
 */
#include "LoginSession.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// A pipe may deliver fewer bytes than asked, hence the loop. End of file before size bytes counts
// as failure.
bool ReadAll(int fd, void* data, size_t size)
{
    auto* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size) == ssize_t(size);
}

// An unreaped zombie counts as gone too. The process name may itself hold ")", so the last one is
// sought: in "12 (a)b) Z 1" the state letter stands two characters after it.
bool IsGone(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    const size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}
} // namespace

TTestUser::TTestUser(const std::string& sUserName) : sName(sUserName)
{
    // On failure, such as a name already taken, no lookup follows, so an existing account's ids
    // are not picked up.
    if (std::system(("useradd -M -N -r -s /usr/sbin/nologin " + sName + " 2>/dev/null").c_str()) !=
        0)
        return;
    if (passwd* entry = ::getpwnam(sName.c_str())) {
        uid = entry->pw_uid;
        gid = entry->pw_gid;
    }
}

TTestUser::~TTestUser()
{
    if (Exists())
        (void)std::system(("userdel " + sName + " 2>/dev/null").c_str());
}

TLoginSession::TLoginSession(const TTestUser& User, int iMemberCount, const char* sName)
    : iMembers(iMemberCount)
{
    int report[2];
    if (::pipe(report) != 0)
        return;
    // Made before the fork: the child of a threaded process must not allocate.
    const std::string uid = std::to_string(User.uid);
    Leader = ::fork();
    if (Leader == 0) {
        // Only async-signal-safe calls from here on: the parent has threads.
        ::close(report[0]);
        ::alarm(120); // never outlives a crashed test for long
        // Setting the login uid makes the kernel open a new session. It must come before the id is
        // read and before the forks, since children inherit the session.
        const int fd = ::open("/proc/self/loginuid", O_WRONLY);
        if (fd < 0 || !WriteAll(fd, uid.data(), uid.size()))
            ::_exit(1);
        ::close(fd);
        char buffer[16] = {};
        const int sid = ::open("/proc/self/sessionid", O_RDONLY);
        if (sid < 0 || ::read(sid, buffer, sizeof buffer - 1) <= 0)
            ::_exit(1);
        // Parsed by hand to stay async-signal-safe: "42\n" gives 4, then 42, and stops at the line
        // break.
        unsigned session = 0;
        for (const char* c = buffer; *c >= '0' && *c <= '9'; ++c)
            session = session * 10 + unsigned(*c - '0');
        if (!WriteAll(report[1], &session, sizeof session))
            ::_exit(1);
        for (int i = 0; i < iMemberCount; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_NAME, sName);
                // Group first: once the user is no longer root, the group could not be changed.
                if (::setgid(User.gid) != 0 || ::setuid(User.uid) != 0)
                    ::_exit(1);
                for (;;)
                    ::pause();
            }
            const unsigned pid = unsigned(child);
            if (!WriteAll(report[1], &pid, sizeof pid))
                ::_exit(1);
        }
        ::close(report[1]);
        // Reap the members as they end, so that an ended member is gone at once.
        for (;;)
            if (::wait(nullptr) < 0)
                ::pause();
    }
    ::close(report[1]);
    // A leader that exits before reporting closes the pipe, so the read fails and the id becomes
    // 0.
    if (!ReadAll(report[0], &iSessionId, sizeof iSessionId))
        iSessionId = 0;
    for (int i = 0; i < iMemberCount; ++i) {
        unsigned pid = 0;
        if (!ReadAll(report[0], &pid, sizeof pid))
            break;
        Members.push_back(pid_t(pid));
    }
    ::close(report[0]);
    // The members switch user right after they are forked: wait until they have.
    for (pid_t pid : Members) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            std::ifstream status("/proc/" + std::to_string(pid) + "/status");
            std::string line;
            bool bSwitched = false;
            while (std::getline(status, line))
                if (line.rfind("Uid:", 0) == 0)
                    bSwitched = line.find(std::to_string(User.uid)) != std::string::npos;
            if (bSwitched || std::chrono::steady_clock::now() > deadline)
                break;
            std::this_thread::yield();
        }
    }
}

TLoginSession::~TLoginSession()
{
    for (pid_t pid : Members)
        ::kill(pid, SIGKILL);
    // A failed fork leaves -1 here, and kill with -1 would signal every process it may reach.
    if (Leader > 0) {
        ::kill(Leader, SIGKILL);
        ::waitpid(Leader, nullptr, 0);
    }
}

bool WaitUntilGone(pid_t Pid, int iMilliseconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(iMilliseconds);
    // The check comes before the deadline, so a process already gone gives true even with 0
    // milliseconds.
    while (!IsGone(Pid)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
