/*
 * Turns texts already read from /proc, an environment or a socket table into numbers, views and
 * addresses; nothing here opens a file. The numeric parsers share ReadUnsigned, which advances a
 * position past the digits, and they assign the caller's output only after their last check, so a
 * false result leaves it as it was. Results of type string_view point into the caller's text,
 * which must outlive them.
 */
#include "ts/local/DetailText.h"

#include "ts/NameLimit.h"

#include <arpa/inet.h>
#include <cstring>

namespace ts::proc {

namespace {

// PF_KTHREAD of the kernel's sched.h.
constexpr uint64_t kKernelThreadFlag = 0x00200000;

// Leaves Pos on the first character that is not a digit. Blanks and signs are not skipped, so "-1"
// fails. On false, Value may already hold the part read so far.
bool ReadUnsigned(std::string_view Text, size_t& Pos, uint64_t& Value)
{
    const size_t start = Pos;
    Value = 0;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(Text[Pos] - '0');
        // Checked before multiplying, since the product would wrap unnoticed: after
        // 1844674407370955161 a digit 5 just fits UINT64_MAX and a 6 is refused.
        if (Value > (UINT64_MAX - digit) / 10)
            return false;
        Value = Value * 10 + digit;
        ++Pos;
    }
    return Pos > start;
}

} // namespace

bool ParseStatDetails(std::string_view Text, TStatDetails& Details)
{
    // A process name may itself hold blanks and ")": in "7 (a) b) S 1" a search from the front
    // would take "b)" for the state.
    const void* last = ::memrchr(Text.data(), ')', Text.size());
    if (!last)
        return false;
    std::string_view rest =
        Text.substr(static_cast<size_t>(static_cast<const char*>(last) - Text.data()) + 1);
    // Counted from the state, field 3 of the line: flags are the 7th after
    // the name, utime the 12th, stime the 13th, starttime the 20th, rss the
    // 22nd.
    TStatDetails details;
    uint64_t flags = 0, utime = 0, stime = 0;
    size_t pos = 0;
    for (int field = 1; field <= 22; ++field) {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        if (pos >= rest.size())
            return false;
        // Fields without a target are stepped over unread, so a negative number among them does no
        // harm.
        uint64_t* target = field == 7    ? &flags
                           : field == 12 ? &utime
                           : field == 13 ? &stime
                           : field == 20 ? &details.StartTime
                           : field == 22 ? &details.RssPages
                                         : nullptr;
        if (target && !ReadUnsigned(rest, pos, *target))
            return false;
        while (pos < rest.size() && rest[pos] != ' ')
            ++pos;
    }
    if (utime > UINT64_MAX - stime)
        return false;
    details.CpuTicks = utime + stime;
    details.bKernelThread = (flags & kKernelThreadFlag) != 0;
    Details = details;
    return true;
}

bool ParseUptime(std::string_view Text, uint64_t& Milliseconds)
{
    size_t pos = 0;
    uint64_t seconds = 0;
    // The bound leaves room for up to 999 ms more after the multiplication by 1000.
    if (!ReadUnsigned(Text, pos, seconds) || seconds > UINT64_MAX / 1000 - 1)
        return false;
    uint64_t fraction = 0;
    if (pos < Text.size() && Text[pos] == '.') {
        // The kernel writes hundredths; digits beyond milliseconds are cut.
        uint64_t scale = 100;
        // "12.34" adds 3 * 100 and 4 * 10, giving 12340 ms. After the third digit scale is 0 and
        // further digits are only stepped over.
        while (++pos < Text.size() && Text[pos] >= '0' && Text[pos] <= '9')
            if (scale > 0) {
                fraction += static_cast<uint64_t>(Text[pos] - '0') * scale;
                scale /= 10;
            }
    }
    if (pos < Text.size() && Text[pos] != ' ' && Text[pos] != '\n')
        return false;
    Milliseconds = seconds * 1000 + fraction;
    return true;
}

bool ParseBootTime(std::string_view Text, int64_t& BootTime)
{
    static constexpr std::string_view kKey = "btime ";
    size_t line = 0;
    while (line < Text.size()) {
        size_t end = Text.find('\n', line);
        if (end == std::string_view::npos)
            end = Text.size();
        if (Text.substr(line, kKey.size()) == kKey) {
            size_t pos = line + kKey.size();
            uint64_t value = 0;
            // The digits must reach the end of the line, and a value above INT64_MAX would turn
            // negative in the cast below.
            if (!ReadUnsigned(Text, pos, value) || pos != end || value > INT64_MAX)
                return false;
            BootTime = static_cast<int64_t>(value);
            return true;
        }
        line = end + 1;
    }
    return false;
}

std::optional<std::string_view> EnvironmentValue(std::string_view Environment,
                                                 std::string_view Name)
{
    size_t pos = 0;
    while (pos < Environment.size()) {
        size_t end = Environment.find('\0', pos);
        if (end == std::string_view::npos)
            end = Environment.size();
        std::string_view entry = Environment.substr(pos, end - pos);
        // The length test keeps entry[Name.size()] in range, and the "=" keeps a Name of "SSH"
        // from matching "SSH_CONNECTION=x". The first match wins; "NAME=" yields an empty value,
        // which is not the same as none.
        if (entry.size() > Name.size() && entry.substr(0, Name.size()) == Name &&
            entry[Name.size()] == '=')
            return entry.substr(Name.size() + 1);
        pos = end + 1;
    }
    return std::nullopt;
}

bool IsPlainAddress(std::string_view Text)
{
    static constexpr std::string_view kPlain =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
        "0123456789.:%_-";
    return !Text.empty() && Text.size() < kMaxNameBytes &&
           Text.find_first_not_of(kPlain) == std::string_view::npos;
}

std::string_view SshClientOf(std::string_view SshConnection)
{
    const size_t end = SshConnection.find(' ');
    if (end == std::string_view::npos)
        return {};
    const std::string_view client = SshConnection.substr(0, end);
    // IsPlainAddress bounds the length and refuses the empty word that a leading blank leaves; the
    // second test also refuses "%" and letters past "f".
    if (!IsPlainAddress(client) ||
        client.find_first_not_of("0123456789abcdefABCDEF.:") != std::string_view::npos)
        return {};
    return client;
}

std::string SocketAddressText(std::string_view Hex)
{
    // Eight digits are one IPv4 word, 32 are four IPv6 words. No other length may pass, as bytes
    // holds 16.
    if (Hex.size() != 8 && Hex.size() != 32)
        return {};
    unsigned char bytes[16];
    for (size_t word = 0; word < Hex.size() / 8; ++word) {
        // On a little-endian host "0100007F" becomes 0x0100007F, which lies in memory as the bytes
        // 7F 00 00 01.
        uint32_t value = 0;
        for (char c : Hex.substr(word * 8, 8)) {
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0)
                return {};
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        // Each word is written as the host holds it: its bytes in memory
        // are the address's bytes in network order.
        std::memcpy(bytes + word * 4, &value, 4);
    }
    char text[INET6_ADDRSTRLEN];
    const int family = Hex.size() == 8 ? AF_INET : AF_INET6;
    if (!::inet_ntop(family, bytes, text, sizeof(text)))
        return {};
    return text;
}

} // namespace ts::proc
