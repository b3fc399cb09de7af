/*
 * Turns known-hosts lines into rows. ReadKnownHosts feeds the lines of each file to
 * ReadKnownHostsLine, which splits off the name list, parses each name and adds rows through
 * SshDestination. The parsed names are views into the line, so they are valid only during that
 * call; TRowWriter makes its own copies.
 */
#include "KnownHostsReader.h"

#include "AddressLookup.h"
#include "CleanText.h"

#include <charconv>

namespace browser {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated field of Line from i on; empty at the end.
std::string_view NextField(std::string_view Line, size_t& i)
{
    while (i < Line.size() && IsBlank(Line[i]))
        ++i;
    const size_t start = i;
    while (i < Line.size() && !IsBlank(Line[i]))
        ++i;
    return Line.substr(start, i - start);
}

struct TName {
    std::string_view sHost;
    uint16_t iPort = 22;
};

// "host" or "[host]:port"; false for a malformed one.
bool ParseName(std::string_view Name, TName& Parsed)
{
    if (Name.empty() || Name.front() != '[') {
        Parsed = {Name, 22};
        return !Name.empty();
    }
    const size_t close = Name.find("]:");
    // close == 1 is "[]:22", an empty host. For "[::1]:2222" the first "]:" is at 4, which leaves
    // "::1" and "2222".
    if (close == std::string_view::npos || close == 1)
        return false;
    std::string_view port = Name.substr(close + 2);
    unsigned iPort = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), iPort);
    // The port must be digits to the end. It is parsed as unsigned so that 70000 arrives whole and
    // fails the range test instead of wrapping in 16 bits.
    if (error != std::errc() || end != port.data() + port.size() || iPort == 0 || iPort > 65535)
        return false;
    Parsed = {Name.substr(1, close - 1), static_cast<uint16_t>(iPort)};
    return true;
}

// Host must not be empty, because front() is read; ParseName refuses empty hosts before this is
// called.
bool IsPattern(std::string_view Host)
{
    return Host.front() == '!' || Host.find_first_of("*?") != std::string_view::npos;
}

} // namespace

std::vector<std::string> DefaultKnownHostsFiles(const std::string& Home,
                                                const std::string& SystemFolder)
{
    // The order matters: a computer found twice keeps the place of its first row, and earlier
    // files draw on the read budget first.
    std::vector<std::string> paths;
    if (!Home.empty()) {
        paths.push_back(Home + "/.ssh/known_hosts");
        paths.push_back(Home + "/.ssh/known_hosts2");
    }
    paths.push_back(SystemFolder + "/ssh_known_hosts");
    paths.push_back(SystemFolder + "/ssh_known_hosts2");
    return paths;
}

void ReadKnownHostsLine(std::string_view Line, TRowWriter& Rows, TKnownHostsCount& Count)
{
    size_t i = 0;
    const std::string_view names = NextField(Line, i);
    if (names.empty() || names.front() == '#' || names.front() == '@')
        return;
    if (NextField(Line, i).empty())
        return; // a name without a key is no entry

    std::vector<TName> hosts;
    std::string_view address;
    for (size_t start = 0; start <= names.size();) {
        size_t end = names.find(',', start);
        if (end == std::string_view::npos)
            end = names.size();
        const std::string_view name = names.substr(start, end - start);
        start = end + 1;
        // Tested before ParseName, which would take a hashed name for a plain host.
        if (!name.empty() && name.front() == '|') {
            ++Count.iHashed;
            continue;
        }
        TName parsed;
        if (!ParseName(name, parsed) || IsPattern(parsed.sHost))
            continue;
        // The bare address is kept, without its port, as it goes into the IP column.
        if (IsAddress(parsed.sHost) && address.empty())
            address = parsed.sHost;
        hosts.push_back(parsed);
    }
    bool bNamesHost = false;
    for (const TName& host : hosts)
        bNamesHost = bNamesHost || !IsAddress(host.sHost);
    for (const TName& host : hosts) {
        const bool bAddress = IsAddress(host.sHost);
        if (bAddress && bNamesHost)
            continue;
        Rows.Add(SshDestination(host.sHost, host.iPort), bAddress ? host.sHost : address);
    }
}

void ReadKnownHosts(const std::vector<std::string>& Paths, TFileSource& Files, TReadBudget& Budget,
                    TRowWriter& Rows, TKnownHostsCount& Count)
{
    // The result of ReadLines is ignored on purpose of the loop: a file that is absent or
    // unreadable does not keep the next ones from being read.
    for (const std::string& sPath : Paths)
        ReadLines(Files, sPath, Budget,
                  [&](std::string_view Line) { ReadKnownHostsLine(Line, Rows, Count); });
}

} // namespace browser
