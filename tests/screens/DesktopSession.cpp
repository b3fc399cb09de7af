/*
 * Runs a virtual X server and a window manager as child processes for as long as a session object
 * lives. Start looks for the programs, launches Xvfb, takes the display number from a pipe, and
 * then launches openbox on that display and waits for a marker in its output. Spawn does the fork
 * and the descriptors for both, and ReadUntil turns what they first write into the sign that they
 * are ready. Once Xvfb has been launched, each failure goes through Stop, which ends openbox
 * before the server it is connected to.
 */
#include "DesktopSession.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kStopTimeoutMs = 5000;
// Printed by openbox's start-up command and looked for in its output, so both sides must use this
// one constant.
const char kReady[] = "tessaline-desktop-ready";

bool OnPath(const std::string& sProgram)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The <= lets the last entry be tested as well: for "/usr/bin:/bin" from is 0, then 9, then
    // 14, which is past the size of 13 and ends the loop.
    for (size_t from = 0; from <= dirs.size();) {
        size_t to = dirs.find(':', from);
        if (to == std::string::npos)
            to = dirs.size();
        if (::access((dirs.substr(from, to - from) + "/" + sProgram).c_str(), X_OK) == 0)
            return true;
        from = to + 1;
    }
    return false;
}

// Starts Argv with Fd as its descriptor Target, /dev/null as its input (and
// output unless Target is that), and nothing else of ours open; it gets
// SIGTERM should this process die.
pid_t Spawn(const char* const* Argv, int Fd, int Target, const std::string& sDisplay)
{
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal is set only after the fork, so a parent that died before that would send
    // none; a changed parent PID shows this case.
    if (::getppid() != parent)
        ::_exit(127);
    // A high copy keeps the pipe out of the way of the dup2 calls. Were Fd already equal to
    // Target, dup2 would do nothing and leave close-on-exec set, and the program would start
    // without its pipe.
    const int high = ::fcntl(Fd, F_DUPFD_CLOEXEC, 100);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (high < 0 || devnull < 0 || ::dup2(devnull, 0) < 0 ||
        (Target != 1 && ::dup2(devnull, 1) < 0) || ::dup2(high, Target) < 0)
        ::_exit(127);
    // With Target 3 the first range is skipped and the second starts at 4; with Target 1 it starts
    // at 3, so standard error stays as inherited.
    if (Target > 3)
        ::close_range(3, unsigned(Target) - 1, 0);
    ::close_range(unsigned(std::max(Target + 1, 3)), ~0u, 0);
    if (!sDisplay.empty())
        ::setenv("DISPLAY", sDisplay.c_str(), 1);
    ::execvp(Argv[0], const_cast<char* const*>(Argv));
    ::_exit(127);
}

// What Fd delivers until Until appears in it (or the time is up).
std::string ReadUntil(int Fd, const std::string& Until)
{
    std::string text;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    // The deadline covers the whole wait, so output that trickles in does not extend it. On
    // time-out or end of file the text so far is returned, and the caller must check it.
    while (text.find(Until) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{Fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            break;
        char buffer[256];
        ssize_t n = ::read(Fd, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
    }
    return text;
}

bool AddCookie(const std::string& sFile, const std::string& sDisplay, const std::string& sCookie)
{
    // The command goes through the shell: the cookie must be lowercase hexadecimal, and the file
    // name, which stands in single quotes, must not contain one.
    if (sCookie.empty() || sCookie.find_first_not_of("0123456789abcdef") != std::string::npos ||
        sFile.find('\'') != std::string::npos)
        return false;
    const std::string command =
        "xauth -q -f '" + sFile + "' add " + sDisplay + " . " + sCookie + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

void End(pid_t& Pid)
{
    // A PID of -1 given to kill would signal every process this user may signal, so an unstarted
    // or already ended child must stop here.
    if (Pid <= 0)
        return;
    ::kill(Pid, SIGTERM);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
    // Zero means still running; the child's PID (now reaped) or an error ends the loop.
    while (::waitpid(Pid, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
            break;
        }
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
    Pid = -1;
}

} // namespace

TDesktopSession::~TDesktopSession() { Stop(); }

void TDesktopSession::Stop()
{
    End(iOpenbox);
    End(iXvfb);
}

std::string TDesktopSession::Start(const std::string& sAuthFile, const std::string& sCookie)
{
    for (const char* sProgram : {"Xvfb", "openbox", "xdotool", "xauth"})
        if (!OnPath(sProgram)) {
            bMissing = true;
            return std::string(sProgram) + " is not installed";
        }

    // The server reads every cookie of its file at the start, whatever
    // display it names; clients look for their display's.
    if (!sAuthFile.empty() && !AddCookie(sAuthFile, ":0", sCookie))
        return "xauth failed";
    // Xvfb picks a free display and writes its number to descriptor 3.
    int xvfbPipe[2];
    if (::pipe2(xvfbPipe, O_CLOEXEC) != 0)
        return "no pipe";
    std::vector<const char*> xvfb = {"Xvfb",         "-displayfd", "3",   "-screen", "0",
                                     "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    if (!sAuthFile.empty())
        xvfb.insert(xvfb.end(), {"-auth", sAuthFile.c_str()});
    xvfb.push_back(nullptr);
    // Our write end is closed right after this, so that ReadUntil sees end of file if Xvfb exits
    // early instead of waiting out the 20 seconds.
    iXvfb = Spawn(xvfb.data(), xvfbPipe[1], 3, std::string());
    ::close(xvfbPipe[1]);
    const std::string sNumber = ReadUntil(xvfbPipe[0], "\n");
    ::close(xvfbPipe[0]);
    if (iXvfb < 0 || sNumber.empty() || sNumber.find_first_not_of("0123456789\n") != sNumber.npos) {
        Stop();
        return "Xvfb did not start";
    }
    sDisplay = ":" + sNumber.substr(0, sNumber.find('\n'));
    // The number is known only now, so the cookie is added again under it; XAUTHORITY is set in
    // this process for openbox and later clients to inherit.
    if (!sAuthFile.empty() && (!AddCookie(sAuthFile, sDisplay, sCookie) ||
                               ::setenv("XAUTHORITY", sAuthFile.c_str(), 1) != 0)) {
        Stop();
        return "xauth failed";
    }

    // openbox runs its start-up command once it manages the screen.
    int boxPipe[2];
    if (::pipe2(boxPipe, O_CLOEXEC) != 0) {
        Stop();
        return "no pipe";
    }
    const std::string sStartup = std::string("echo ") + kReady;
    const char* const openbox[] = {"openbox", "--sm-disable", "--startup", sStartup.c_str(),
                                   nullptr};
    iOpenbox = Spawn(openbox, boxPipe[1], 1, sDisplay);
    ::close(boxPipe[1]);
    const bool bReady = ReadUntil(boxPipe[0], kReady).find(kReady) != std::string::npos;
    ::close(boxPipe[0]);
    if (iOpenbox < 0 || !bReady) {
        Stop();
        return "openbox did not start on " + sDisplay;
    }
    return std::string();
}
