/*
 * Runs a function in a forked child and collects its text through a pipe, with one deadline for
 * all reads together. The end of the pipe tells the parent that the child is done, and its exit
 * status then decides whether the text counts.
 */
#include "ChildProcess.h"

#include <chrono>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

std::optional<std::string> RunInChild(const std::function<std::string()>& Fn, int iTimeoutMs)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        const std::string sOut = Fn();
        (void)!write(pipeFds[1], sOut.data(), sOut.size());
        // Leaves without the exit handlers and stdio buffers inherited from the parent.
        _exit(0);
    }
    // While the parent held this end open, read would never report the end.
    close(pipeFds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(iTimeoutMs);
    std::string sOut;
    bool bEnded = false;
    while (!bEnded) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        struct pollfd wait = {pipeFds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1)
            break;
        char buffer[512];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            sOut.append(buffer, static_cast<std::size_t>(n));
        else
            bEnded = true;
    }
    close(pipeFds[0]);
    if (!bEnded)
        kill(pid, SIGKILL);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    if (!bEnded || !WIFEXITED(iStatus) || WEXITSTATUS(iStatus) != 0)
        return std::nullopt;
    return sOut;
}
