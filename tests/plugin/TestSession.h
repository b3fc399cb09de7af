#pragma once
// A real login session for the local provider's root tests. A child that
// writes a login uid to /proc/self/loginuid gets a fresh audit session; its
// children switch to the session's user and become that session's processes.
// The test process must reap orphans (a subreaper, or init of its own PID
// namespace): the members come to it when their leader ends.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// CarriesEnvironment runs sleep with the session's Environment, as a
// program of a desktop login carries its display; RunsProgram runs the
// session's Program (its path first, then its arguments) with it. StaysRoot
// keeps running as root in the user's session, as what the user started
// with sudo does.
enum class TMember {
    Plain,
    IgnoresHangUp,
    IgnoresTerminate,
    HoldsTerminal,
    CarriesEnvironment,
    RunsProgram,
    StaysRoot
};

// The name every member runs under; it holds a comma on purpose.
inline constexpr char kMemberName[] = "tslplg,member";

// One audit session of the user Uid with its member processes, all ended by
// pid at the end.
class TTestSession {
public:
    // Terminal is the slave path a HoldsTerminal member takes as its controlling terminal.
    TTestSession(uid_t Uid, gid_t Gid, const std::vector<TMember>& Members,
                 const std::string& Terminal = {}, const std::vector<std::string>& Environment = {},
                 const std::vector<std::string>& Program = {})
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        pid_t leader = ::fork();
        if (leader == 0) {
            ::close(pipeFds[0]);
            RunLeader(Uid, Gid, Members, Terminal, Environment, Program, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        Pids.push_back(leader);
        // The leader reports the session id, then each member's pid once ready.
        uint32_t value = 0;
        for (size_t i = 0; i <= Members.size(); ++i) {
            if (!ReadAll(pipeFds[0], &value, sizeof(value)))
                break;
            if (i == 0)
                SessionId = value;
            else
                Pids.push_back(static_cast<pid_t>(value));
        }
        ::close(pipeFds[0]);
    }

    ~TTestSession()
    {
        // The leader first: once it is reaped, its members are our children.
        ::kill(Pids[0], SIGKILL);
        ::waitpid(Pids[0], nullptr, 0);
        for (size_t i = 1; i < Pids.size(); ++i) {
            ::kill(Pids[i], SIGKILL);
            ::waitpid(Pids[i], nullptr, 0);
        }
    }

    TTestSession(const TTestSession&) = delete;
    TTestSession& operator=(const TTestSession&) = delete;

    bool Ready(size_t Members) const
    {
        return SessionId != 0 && SessionId != 0xFFFFFFFFu && Pids.size() == Members + 1;
    }
    pid_t Member(size_t i) const { return Pids[i + 1]; }
    uint32_t SessionId = 0;

private:
    static bool ReadAll(int Fd, void* Data, size_t Size)
    {
        auto* p = static_cast<char*>(Data);
        while (Size > 0) {
            ssize_t n = ::read(Fd, p, Size);
            if (n <= 0)
                return false;
            p += n;
            Size -= static_cast<size_t>(n);
        }
        return true;
    }

    [[noreturn]] static void RunLeader(uid_t Uid, gid_t Gid, const std::vector<TMember>& Members,
                                       const std::string& Terminal,
                                       const std::vector<std::string>& Environment,
                                       const std::vector<std::string>& Program, int Report)
    {
        ::alarm(60);
        int fd = ::open("/proc/self/loginuid", O_WRONLY);
        std::string uid = std::to_string(Uid);
        if (fd < 0 || ::write(fd, uid.data(), uid.size()) != static_cast<ssize_t>(uid.size()))
            ::_exit(1);
        ::close(fd);
        uint32_t session = 0;
        std::ifstream("/proc/self/sessionid") >> session;
        if (::write(Report, &session, sizeof(session)) != sizeof(session))
            ::_exit(1);
        for (TMember member : Members) {
            // A member that runs a program is ready once the exec closed the pipe.
            const bool bExecs =
                member == TMember::CarriesEnvironment || member == TMember::RunsProgram;
            int ready[2];
            if (::pipe2(ready, bExecs ? O_CLOEXEC : 0) != 0)
                ::_exit(1);
            pid_t child = ::fork();
            if (child == 0) {
                ::close(ready[0]);
                RunMember(Uid, Gid, member, Terminal, Environment, Program, ready[1]);
            }
            ::close(ready[1]);
            char byte = 0;
            if (::read(ready[0], &byte, 1) != (bExecs ? 0 : 1))
                ::_exit(1);
            ::close(ready[0]);
            uint32_t pid = static_cast<uint32_t>(child);
            if (::write(Report, &pid, sizeof(pid)) != sizeof(pid))
                ::_exit(1);
        }
        ::close(Report);
        for (;;)
            ::pause();
    }

    [[noreturn]] static void RunMember(uid_t Uid, gid_t Gid, TMember Member,
                                       const std::string& Terminal,
                                       const std::vector<std::string>& Environment,
                                       const std::vector<std::string>& Program, int Ready)
    {
        ::alarm(60); // never outlives a crashed test for long
        ::prctl(PR_SET_NAME, kMemberName);
        if (Member == TMember::IgnoresHangUp)
            ::signal(SIGHUP, SIG_IGN);
        if (Member == TMember::IgnoresTerminate)
            ::signal(SIGTERM, SIG_IGN);
        if (Member == TMember::HoldsTerminal) {
            ::setsid();
            int tty = ::open(Terminal.c_str(), O_RDWR);
            if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0)
                ::_exit(1);
        }
        if (Member != TMember::StaysRoot &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Gid) != 0 || ::setuid(Uid) != 0))
            ::_exit(1);
        if (Member == TMember::CarriesEnvironment || Member == TMember::RunsProgram) {
            std::vector<char*> envp;
            for (const std::string& variable : Environment)
                envp.push_back(const_cast<char*>(variable.c_str()));
            envp.push_back(nullptr);
            std::vector<std::string> program = {"/bin/sleep", "60"};
            if (Member == TMember::RunsProgram)
                program = Program;
            std::vector<char*> argv;
            for (const std::string& argument : program)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(1);
        }
        if (::write(Ready, "r", 1) != 1)
            ::_exit(1);
        ::close(Ready);
        for (;;)
            ::pause();
    }

    std::vector<pid_t> Pids;
};

// Gone: no such process, or only its zombie is left.
inline bool IsGone(pid_t Pid)
{
    std::ifstream stat("/proc/" + std::to_string(Pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return true;
    size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

// Awaits the end of a process (not necessarily a child): its descriptor
// turns readable once it has ended.
inline bool WaitUntilGone(pid_t Pid,
                          std::chrono::milliseconds Limit = std::chrono::milliseconds(15000))
{
    int process = static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
    if (process < 0)
        return errno == ESRCH;
    pollfd ended{process, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, static_cast<int>(Limit.count()))) < 0 && errno == EINTR) {
    }
    ::close(process);
    return ready > 0;
}
