/*
 * Open listens on a randomly named Unix socket and keeps its own copy of the password. Serve takes
 * one waiting peer per call, and after the first with our user id it closes and removes the
 * socket. The destructor removes a socket that was never used and wipes the copy.
 */
#include "PasswordHandOverUnit.h"

#include "SecretMemoryUnit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const char kPasswordSocketSuffix[] = ".pw";
}

TPasswordHandOver::~TPasswordHandOver()
{
    Close();
    if (!sPath.empty())
        ::unlink(sPath.c_str());
    WipeBytes(sPassword);
}

int TPasswordHandOver::Open(const std::string& Dir, std::string_view Password)
{
    sPassword.assign(Password);
    std::random_device random;
    char name[32];
    std::snprintf(name, sizeof(name), "%08x%08x", random(), random());
    sPath = Dir + "/" + name + kPasswordSocketSuffix;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The closing NUL must fit too: sun_path has 108 bytes on Linux and the slash, name and suffix
    // take 20, so Dir may have at most 87.
    if (sPath.size() >= sizeof(address.sun_path)) {
        sPath.clear();
        return ENAMETOOLONG;
    }
    std::memcpy(address.sun_path, sPath.c_str(), sPath.size() + 1);
    iFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (iFd < 0) {
        sPath.clear();
        return errno;
    }
    if (::bind(iFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(iFd, 4) != 0) {
        int error = errno;
        sPath.clear();
        return error;
    }
    return 0;
}

bool TPasswordHandOver::Serve()
{
    // The listener does not block: with nobody waiting this fails at once and the caller goes on
    // watching.
    int peer = ::accept4(iFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return iFd >= 0;
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
        credentials.uid == ::getuid() && !bServed) {
        // Set before sending, so a transfer that breaks off uses up the one attempt too.
        bServed = true;
        size_t done = 0;
        while (done < sPassword.size()) {
            ssize_t n =
                ::send(peer, sPassword.data() + done, sPassword.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        // One attempt per connection: a second question finds nobody.
        Close();
        ::unlink(sPath.c_str());
        sPath.clear();
    }
    ::close(peer);
    return iFd >= 0;
}

void TPasswordHandOver::Close()
{
    if (iFd >= 0)
        ::close(iFd);
    iFd = -1;
}
