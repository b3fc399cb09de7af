// The readers of /proc and logind text, each given the whole input. What
// they return lies within the text, and numbers read are read again from
// their decimal form; the start time read with a listing's details is the
// one the plain reader finds; an address goes out only plain and short.

#include "Require.h"
#include "ts/NameLimit.h"
#include "ts/SessionIds.h"
#include "ts/local/DetailText.h"
#include "ts/local/ProcText.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Compares addresses, not characters, so a copy with the same content fails. An empty part passes
// wherever it points, since its data pointer may be null, and a part may end exactly where the
// text ends.
bool Within(std::string_view Part, std::string_view Text)
{
    return Part.empty() ||
           (Part.data() >= Text.data() && Part.data() + Part.size() <= Text.data() + Text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    using namespace ts::proc;
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);

    TStatFields fields;
    if (ParseStat(text, fields)) {
        Require(Within(fields.Comm, text), "the command name lies outside the text");
        // A command name may hold parentheses itself: in "7 (a) b) S" the name is "a) b", from
        // index 3 up to the last ) at index 7. Stopping at the first ) would shift every field
        // after it.
        Require(fields.Comm.data() == text.data() + text.find('(') + 1 &&
                    fields.Comm.data() + fields.Comm.size() == text.data() + text.rfind(')'),
                "the command name does not run from the first ( to the last )");
        const TTtyDevice device = DecodeTtyNr(fields.TtyNr);
        // The bounds are 12 bits for the major number and 20 bits for the minor.
        Require(device.Major <= 0xFFF && device.Minor <= 0xFFFFF, "a device number too wide");
    }

    uint32_t value = 0;
    if (ParseDecimal(text, value)) {
        uint32_t again = 0;
        // Values are compared, not texts, so the input need not be spelled the way to_string
        // spells it.
        Require(ParseDecimal(std::to_string(value), again) && again == value,
                "a decimal reads otherwise from its own form");
    }

    TCgroupScope scope;
    if (ParseCgroupScope(text, scope)) {
        const std::string name = ts::LogindSessionName(scope.SessionId);
        // Rebuilds the path from the parsed ids alone: uid 1000 and the name "3" give
        // "/user.slice/user-1000.slice/session-3.scope". Finding it in the text shows that neither
        // id was made up.
        const std::string path =
            "/user.slice/user-" + std::to_string(scope.Uid) + ".slice/session-" + name + ".scope";
        TCgroupScope again;
        Require(!name.empty() && scope.Uid != kUnsetAuditId &&
                    text.find(path) != std::string_view::npos &&
                    ParseCgroupScope("0::" + path + "\n", again) && again.Uid == scope.Uid &&
                    again.SessionId == scope.SessionId,
                "a scope that the cgroup text does not name");
    }
    uint32_t uid = 0;
    // The line feed before "Uid:" is part of the check, so a Uid line at the very start of the
    // text must not be accepted.
    if (ParseStatusRealUid(text, uid))
        Require(uid != kUnsetAuditId && text.find("\nUid:") != std::string_view::npos,
                "a real uid that the status text does not give");

    bool bNeedCgroup = false;
    const uint32_t audited = SessionFromAudit(text, bNeedCgroup);
    Require(!bNeedCgroup || audited == 0, "a session from an audit id that needs the cgroup");

    TStatDetails details;
    uint64_t start = 0;
    // The limit is tested before the plain reader runs, so start times above 10^18 are not
    // compared at all.
    if (ParseStatDetails(text, details) && details.StartTime <= 1000000000000000000ull)
        Require(ParseStartTime(text, start) && start == details.StartTime,
                "the details read another start time than the plain reader");

    uint64_t uptime = 0;
    if (ParseUptime(text, uptime)) {
        char again[40];
        // The uptime counts milliseconds, and the zero padding matters: 5 is written "0.005",
        // while "0.5" would read back as 500. The largest 64-bit value takes 24 characters and the
        // final NUL, well within the buffer.
        std::snprintf(again, sizeof(again), "%llu.%03llu 0\n",
                      static_cast<unsigned long long>(uptime / 1000),
                      static_cast<unsigned long long>(uptime % 1000));
        uint64_t reread = 0;
        Require(ParseUptime(again, reread) && reread == uptime,
                "an uptime reads otherwise from its own form");
    }
    int64_t boot = 0, rebooted = 0;
    if (ParseBootTime(text, boot))
        Require(boot >= 0 && ParseBootTime("btime " + std::to_string(boot), rebooted) &&
                    rebooted == boot,
                "a boot time reads otherwise from its own form");

    if (const auto value = EnvironmentValue(text, "SSH_CONNECTION")) {
        // NUL ends each entry of an environment block, so a value holding one would have run into
        // the next entry.
        Require(Within(*value, text) && value->find('\0') == std::string_view::npos,
                "an environment value outside its entry");
        const std::string_view client = SshClientOf(*value);
        Require(client.empty() ||
                    (client.data() == value->data() && value->size() > client.size() &&
                     (*value)[client.size()] == ' ' &&
                     std::none_of(client.begin(), client.end(),
                                  [](char c) { return c <= ' ' || c > '~' || c == ','; })),
                "a client that is not the first word, or could break a row");
    }
    const std::string address = SocketAddressText(text);
    unsigned char bytes[16];
    // Eight characters are the hex form of a 4-byte IPv4 address; other lengths are tried as IPv6,
    // whose 16 bytes fill the buffer. Only the form is checked, not that the address equals the
    // input.
    Require(address.empty() ||
                ::inet_pton(text.size() == 8 ? AF_INET : AF_INET6, address.c_str(), bytes) == 1,
            "a socket address that does not read back");

    // An empty result passes, so a missing key and an empty value look the same here.
    for (std::string_view key : {"USER", "STATE", "TYPE"}) {
        const std::string_view found = ParseKeyValue(text, key);
        Require(Within(found, text) && found.find('\n') == std::string_view::npos,
                "a key's value outside its line");
    }
    return 0;
}
