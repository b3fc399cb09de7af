/*
 * Picks the user and host in force from the "key value" lines of a resolved ssh configuration,
 * such as ssh -G prints.
 */
#include "sshlink/SshDestination.h"

namespace sshlink {

namespace {

const std::string_view kUserKey = "user";
const std::string_view kHostNameKey = "hostname";
const std::string_view kHostKeyAliasKey = "hostkeyalias";

} // namespace

bool ParseResolvedDestination(std::string_view Dump, std::string& User, std::string& Host)
{
    // These are views into Dump's text; nothing is copied until both results are known.
    std::string_view user, hostName, alias;
    while (!Dump.empty()) {
        size_t end = Dump.find('\n');
        std::string_view line = Dump.substr(0, end);
        Dump.remove_prefix(end == std::string_view::npos ? Dump.size() : end + 1);
        const size_t blank = line.find(' ');
        if (blank == std::string_view::npos)
            continue;
        // The value is all that follows the first blank, later blanks included.
        const std::string_view key = line.substr(0, blank), value = line.substr(blank + 1);
        // The first value of a key is the one in force, as everywhere in ssh.
        if (key == kUserKey && user.empty())
            user = value;
        else if (key == kHostNameKey && hostName.empty())
            hostName = value;
        else if (key == kHostKeyAliasKey && alias.empty())
            alias = value;
    }
    // An alias replaces the host name, as it is the name ssh looks up host keys under.
    const std::string_view host = alias.empty() ? hostName : alias;
    if (user.empty() || host.empty())
        return false;
    User.assign(user);
    Host.assign(host);
    return true;
}

} // namespace sshlink
