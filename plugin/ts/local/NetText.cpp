/*
 * Turns one line of the kernel's TCP tables, or the text of a descriptor link, into numbers that
 * can be matched by inode. ParseTcpLine walks a line left to right with one shared position:
 * NextField cuts each field, and ParseEnd and ParseHex check it. Both public readers fill a local
 * value first, so the caller's output stays untouched when they return false.
 */
#include "ts/local/NetText.h"

namespace ts::proc {

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The next blank-separated field of Text from Pos.
std::string_view NextField(std::string_view Text, size_t& Pos)
{
    // Newlines are not skipped, so past the line's end each further call returns an empty field,
    // which the callers take as missing.
    while (Pos < Text.size() && (Text[Pos] == ' ' || Text[Pos] == '\t'))
        ++Pos;
    const size_t start = Pos;
    while (Pos < Text.size() && Text[Pos] != ' ' && Text[Pos] != '\t' && Text[Pos] != '\n')
        ++Pos;
    return Text.substr(start, Pos - start);
}

bool ParseHex(std::string_view Text, uint64_t& Value)
{
    // Sixteen digits are just what 64 bits hold, so the sum below cannot overflow.
    if (Text.empty() || Text.size() > 16)
        return false;
    Value = 0;
    for (char c : Text) {
        if (!IsHex(c))
            return false;
        Value = Value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    return true;
}

// "ADDRESS:PORT", the address 8 or 32 hexadecimal digits, the port 4.
bool ParseEnd(std::string_view Text, std::string& Address, uint16_t& Port)
{
    // The size test leaves exactly four port digits, so the port fits 16 bits: "0100007F:0016" has
    // its colon at 8, 13 characters and port 22.
    const size_t colon = Text.find(':');
    if (colon == std::string_view::npos || (colon != 8 && colon != 32) || Text.size() != colon + 5)
        return false;
    std::string_view address = Text.substr(0, colon);
    uint64_t value = 0;
    for (char c : address)
        if (!IsHex(c))
            return false;
    if (!ParseHex(Text.substr(colon + 1), value))
        return false;
    // ::ffff:a.b.c.d as a.b.c.d; the middle word's bytes read either way round.
    if (address.size() == 32 && address.substr(0, 16) == "0000000000000000" &&
        (address.substr(16, 8) == "FFFF0000" || address.substr(16, 8) == "0000FFFF"))
        address = address.substr(24);
    Address.assign(address);
    Port = static_cast<uint16_t>(value);
    return true;
}

} // namespace

bool ParseTcpLine(std::string_view Line, TTcpSocket& Socket)
{
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
    size_t pos = 0;
    std::string_view slot = NextField(Line, pos);
    if (slot.size() < 2 || slot.back() != ':')
        return false;
    TTcpSocket socket;
    uint64_t state = 0;
    // The order of these calls matters, as each NextField moves pos on to the next column.
    if (!ParseEnd(NextField(Line, pos), socket.LocalAddress, socket.LocalPort) ||
        !ParseEnd(NextField(Line, pos), socket.RemoteAddress, socket.RemotePort) ||
        !ParseHex(NextField(Line, pos), state) || state > 0xFF)
        return false;
    for (int skipped = 0; skipped < 5; ++skipped)
        if (NextField(Line, pos).empty())
            return false;
    std::string_view inode = NextField(Line, pos);
    uint64_t value = 0;
    // Nineteen decimal digits stay below 2^64, so value cannot wrap.
    if (inode.empty() || inode.size() > 19)
        return false;
    for (char c : inode) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    socket.State = static_cast<uint8_t>(state);
    socket.Inode = value;
    Socket = std::move(socket);
    return true;
}

bool ParseSocketLink(std::string_view Link, uint64_t& Inode)
{
    static constexpr std::string_view kPrefix = "socket:[";
    // At least one character must stand between the brackets: "socket:[7]" passes with 10
    // characters, "socket:[]" fails with 9.
    if (Link.size() <= kPrefix.size() + 1 || Link.substr(0, kPrefix.size()) != kPrefix ||
        Link.back() != ']')
        return false;
    std::string_view digits = Link.substr(kPrefix.size(), Link.size() - kPrefix.size() - 1);
    if (digits.size() > 19)
        return false;
    uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    Inode = value;
    return true;
}

} // namespace ts::proc
