// The polkit helper: pkexec starts it as root for an administrator whom polkit
// allowed the action com.corvanta.tessaline.manage-sessions. It reads one
// request on standard input (ts/ElevatedRequest.h), does that one action with
// the plug-in's own local code, logs what it did and for whom to the system
// log, and answers one line on standard output. It takes no arguments and
// trusts nothing it reads.

#include "HelperAction.h"
#include "HelperInput.h"
#include "ts/elevate/ElevatedRequest.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

const char kIdent[] = "vantor-polkit-helper";
const char kCallerVariable[] = "PKEXEC_UID";
const char kSafePath[] = "/usr/sbin:/usr/bin:/sbin:/bin";
// A request is written before pkexec starts us: it is there at once.
constexpr int kReadTimeoutMs = 5000;
constexpr int kDone = 0;
constexpr int kFailed = 1;

// Nothing of root's memory in a core file, no descriptor of the caller's
// beyond the three standard ones, and none of them left closed.
void Harden()
{
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) != fd)
            ::_exit(kFailed);
    ::close_range(3, ~0u, 0);
    ::signal(SIGPIPE, SIG_IGN); // a caller gone away is only a failed answer
    ::umask(022);
    if (::chdir("/") != 0)
        ::_exit(kFailed);
}

void Answer(uint32_t Code)
{
    const std::string answer = ts::FormatElevatedAnswer(Code);
    size_t written = 0;
    while (written < answer.size()) {
        ssize_t n = ::write(STDOUT_FILENO, answer.data() + written, answer.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
}

// Logs the outcome and answers it.
int Finish(const std::string& Who, const std::string& What, uint32_t Code)
{
    if (Code == 0) {
        ::syslog(LOG_NOTICE, "%s: %s: done", Who.c_str(), What.c_str());
    } else {
        const char* reason = ::strerrordesc_np(static_cast<int>(Code));
        ::syslog(LOG_WARNING, "%s: %s: refused: %s (%u)", Who.c_str(), What.c_str(),
                 reason ? reason : "unknown error", Code);
    }
    Answer(Code);
    return Code == 0 ? kDone : kFailed;
}

} // namespace

int main()
{
    Harden();
    const char* callerText = ::getenv(kCallerVariable);
    const std::optional<std::string> callerUid =
        callerText ? std::optional<std::string>(callerText) : std::nullopt;
    ::clearenv();
    ::setenv("PATH", kSafePath, 1);
    ::openlog(kIdent, LOG_PID, LOG_AUTHPRIV);

    if (::getuid() != 0 || ::geteuid() != 0)
        return Finish("uid " + std::to_string(::getuid()), "not started as root", EPERM);
    helper::TCaller caller;
    if (!helper::ReadCaller(callerUid ? callerUid->c_str() : nullptr, caller))
        return Finish("an unknown caller", "no account in " + std::string(kCallerVariable), EPERM);
    const std::string who = caller.Name + " (uid " + std::to_string(caller.Uid) + ")";

    // One byte more than a request may have, so an over-long one shows.
    static char buffer[ts::kMaxElevatedRequestBytes + 1];
    size_t length = 0;
    if (int error =
            helper::ReadRequestText(STDIN_FILENO, buffer, sizeof(buffer), kReadTimeoutMs, length))
        return Finish(who, "read the request", static_cast<uint32_t>(error));
    ts::TElevatedRequest request;
    if (int error = ts::ParseElevatedRequest(std::string_view(buffer, length), request))
        return Finish(who, "a malformed request", static_cast<uint32_t>(error));
    return Finish(who, helper::Describe(request), helper::Act(request));
}
