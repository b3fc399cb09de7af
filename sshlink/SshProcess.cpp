/*
 * Runs one child process to its end, feeding it input and collecting its output meanwhile.
 * RunProcess gets its channels from MakeChannels and the merged environment from BuildEnvironment,
 * spawns the child, then drives everything from a single poll loop on the calling thread. The
 * descriptors carry that loop's state: one that is no longer valid is left out of the poll, and
 * the output counts as ended once both reading ends are gone. After the loop, a child that is
 * still running is killed and reaped, and what its pipes still hold is read.
 */
#include "sshlink/SshProcess.h"

#include "sshlink/FileDescriptor.h"
#include "sshlink/NonBlockingIo.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sshlink {

namespace {

// Standard input is a socket so that writing to a process that went away
// fails with EPIPE instead of raising SIGPIPE in the host.
bool MakeChannels(TFileDescriptor& InParent, TFileDescriptor& InChild, TFileDescriptor& OutParent,
                  TFileDescriptor& OutChild, TFileDescriptor& ErrParent, TFileDescriptor& ErrChild,
                  int& Error)
{
    int in[2], out[2], err[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) {
        Error = errno;
        return false;
    }
    InParent = TFileDescriptor(in[0]);
    InChild = TFileDescriptor(in[1]);
    if (::pipe2(out, O_CLOEXEC) != 0) {
        Error = errno;
        return false;
    }
    OutParent = TFileDescriptor(out[0]);
    OutChild = TFileDescriptor(out[1]);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        Error = errno;
        return false;
    }
    ErrParent = TFileDescriptor(err[0]);
    ErrChild = TFileDescriptor(err[1]);
    return true;
}

// An entry of Extra replaces the inherited variable of the same name. The comparison takes in the
// '=', so "PATH=/x" displaces "PATH=/bin" but leaves "PATHEXT=1" alone.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& Extra)
{
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry(*e);
        bool overridden = false;
        for (const std::string& x : Extra) {
            size_t eq = x.find('=');
            if (entry.compare(0, eq + 1, x, 0, eq + 1) == 0)
                overridden = true;
        }
        if (!overridden)
            env.push_back(std::move(entry));
    }
    env.insert(env.end(), Extra.begin(), Extra.end());
    return env;
}

} // namespace

// True means a process was started, however it ended; false means none was, with the reason as an
// errno value in Result.SpawnError.
bool RunProcess(const TProcessRun& Run, TProcessResult& Result)
{
    Result = TProcessResult{};
    TFileDescriptor inParent, inChild, outParent, outChild, errParent, errChild;
    if (Run.Argv.empty()) {
        Result.SpawnError = EINVAL;
        return false;
    }
    if (!MakeChannels(inParent, inChild, outParent, outChild, errParent, errChild,
                      Result.SpawnError))
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The channel ends are close-on-exec but the copies dup2 makes are not, so of these channels
    // the child keeps only descriptors 0, 1 and 2.
    posix_spawn_file_actions_adddup2(&actions, inChild.Get(), 0);
    posix_spawn_file_actions_adddup2(&actions, outChild.Get(), 1);
    posix_spawn_file_actions_adddup2(&actions, errChild.Get(), 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling whatever the host set.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    // The pointers lead into Run.Argv and envText, which must stay unchanged until posix_spawnp
    // returns.
    for (const std::string& a : Run.Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText = BuildEnvironment(Run.ExtraEnv);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // The error comes back as the return value, not in errno.
    int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        Result.SpawnError = rc;
        return false;
    }
    // As long as we hold the child's writing ends open, the output pipes cannot report their end.
    inChild.Reset();
    outChild.Reset();
    errChild.Reset();
    TFileDescriptor pidFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    SetNonBlocking(inParent.Get());
    SetNonBlocking(outParent.Get());
    SetNonBlocking(errParent.Get());
    size_t written = 0;
    if (Run.Input.empty())
        inParent.Reset();

    TAnswerGather answer(Result.Out, Result.Err, Run.OutSink);
    int watchFd = Run.OnWatchFd ? Run.WatchFd : -1;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Run.TimeoutMs);
    bool exited = false;
    int status = 0;
    for (;;) {
        if (!exited) {
            pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid)
                exited = true;
        }
        bool outputOpen = outParent.Get() >= 0 || errParent.Get() >= 0;
        // A grandchild can inherit the output pipes and hold them open after the child is gone;
        // bAwaitOutputEnd decides whether to wait for that.
        if (exited && (!outputOpen || !Run.bAwaitOutputEnd))
            break;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            Result.bTimedOut = true;
            break;
        }
        pollfd fds[5];
        int n = 0;
        int inAt = -1, outAt = -1, errAt = -1, watchAt = -1;
        if (inParent.Get() >= 0) {
            inAt = n;
            fds[n++] = {inParent.Get(), POLLOUT, 0};
        }
        if (outParent.Get() >= 0) {
            outAt = n;
            fds[n++] = {outParent.Get(), POLLIN, 0};
        }
        if (errParent.Get() >= 0) {
            errAt = n;
            fds[n++] = {errParent.Get(), POLLIN, 0};
        }
        // The descriptor of an exited process stays readable, so polling it after the reap would
        // wake the loop at once each time.
        if (!exited && pidFd.Get() >= 0)
            fds[n++] = {pidFd.Get(), POLLIN, 0};
        if (watchFd >= 0) {
            watchAt = n;
            fds[n++] = {watchFd, POLLIN, 0};
        }
        // The cast drops fractions: with 0.4 ms left it gives 0, and without the added 1 poll
        // would return at once, spinning until the deadline.
        int waitMs =
            static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) +
            1;
        // Without a process descriptor the exit is only seen by looking again.
        if (!exited && pidFd.Get() < 0 && waitMs > 50)
            waitMs = 50;
        if (::poll(fds, static_cast<nfds_t>(n), waitMs) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // POLLERR and POLLHUP count here too: the send then fails and the input is closed, where
        // an ignored event would wake poll again and again.
        if (inAt >= 0 && fds[inAt].revents) {
            ssize_t k = ::send(inParent.Get(), Run.Input.data() + written,
                               Run.Input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (k > 0)
                written += static_cast<size_t>(k);
            if ((k < 0 && errno != EAGAIN && errno != EINTR) || written == Run.Input.size())
                inParent.Reset(); // EOF ends the script's input
        }
        if ((outAt >= 0 && fds[outAt].revents && !answer.ReadOut(outParent)) ||
            (errAt >= 0 && fds[errAt].revents && !answer.ReadErr(errParent))) {
            Result.bTooLong = true;
            break;
        }
        // A descriptor that was closed would wake poll at once, again and again.
        if (watchAt >= 0 && fds[watchAt].revents &&
            ((fds[watchAt].revents & (POLLERR | POLLHUP | POLLNVAL)) || !Run.OnWatchFd()))
            watchFd = -1;
    }
    // The child can still be running here after a timeout, too much output or a failed poll.
    // SIGKILL cannot be caught or ignored, so a wait without a time limit is acceptable.
    if (!exited) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // Whatever is already there belongs to the answer.
    if (!Result.bTooLong && ((outParent.Valid() && !answer.ReadOut(outParent)) ||
                             (errParent.Valid() && !answer.ReadErr(errParent))))
        Result.bTooLong = true;
    // A child can have exited and still count as timed out, when its output stayed open past the
    // deadline: ExitCode is set then, but bExited stays false.
    if (WIFEXITED(status)) {
        Result.bExited = !Result.bTimedOut && !Result.bTooLong;
        Result.ExitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        Result.Signal = WTERMSIG(status);
    }
    return true;
}

} // namespace sshlink
