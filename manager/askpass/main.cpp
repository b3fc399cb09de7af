// larkspan-askpass: ssh runs it (SSH_ASKPASS) to ask for the password of a
// connection that Larkspan opens. It fetches the password once from the
// socket that Larkspan serves for that connection; its environment holds
// only the socket's path. Exit status 1 refuses the question.

#include "AskpassPrompt.h"
#include "sshlink/Askpass.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr size_t kLongestPassword = 64 * 1024;

bool WriteAll(int Fd, const std::string& Text)
{
    size_t done = 0;
    while (done < Text.size()) {
        ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Password has room for the longest password and a line end, so it is
// never moved (which would leave a copy behind); the read buffer is wiped.
bool FetchPassword(const char* Path, std::string& Password)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(Path) >= sizeof(address.sun_path))
        return false;
    std::strcpy(address.sun_path, Path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // Only a server of our own user may hand us a password.
    ucred peer{};
    socklen_t length = sizeof(peer);
    ok = ok && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         peer.uid == ::getuid();
    char buffer[4096];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || Password.size() + static_cast<size_t>(n) > kLongestPassword)
            ok = false;
        if (n <= 0 || !ok)
            break;
        Password.append(buffer, static_cast<size_t>(n));
    }
    ::explicit_bzero(buffer, sizeof(buffer));
    ::close(fd);
    return ok && !Password.empty();
}

} // namespace

int main(int argc, char** argv)
{
    // It is about to hold a password: no core dump, no ptrace by its own user.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const char* prompt = argc > 1 ? argv[1] : "";
    const char* path = std::getenv(sshlink::kAskpassSocketVariable);
    const char* user = std::getenv(sshlink::kAskpassUserVariable);
    const char* host = std::getenv(sshlink::kAskpassHostVariable);
    if (!path || !user || !host || !askpass::IsPasswordPrompt(prompt, user, host))
        return 1;
    std::string password;
    password.reserve(kLongestPassword + 1);
    bool written = FetchPassword(path, password);
    if (written) {
        password.push_back('\n');
        written = WriteAll(STDOUT_FILENO, password);
    }
    ::explicit_bzero(password.data(), password.size());
    return written ? 0 : 1;
}
