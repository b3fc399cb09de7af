/*
 * Asks the password database for the real user's home folder, enlarging the buffer from 4096 bytes
 * up to 1 MiB while the entry does not fit.
 */
#include "PasswdHome.h"

#include <cerrno>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace browser {

std::string PasswdHome()
{
    std::vector<char> buffer(4096);
    for (;;) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/')
            return {};
        // pw_dir points into buffer, so it is copied into the returned string before buffer goes.
        return found->pw_dir;
    }
}

} // namespace browser
