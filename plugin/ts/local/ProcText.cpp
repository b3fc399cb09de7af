#include "ts/local/ProcText.h"

#include <cstring>

namespace ts::proc {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Reads an unsigned decimal from Text at Pos; false without a digit or on
// overflow. Pos ends after the digits.
bool ReadNumber(std::string_view Text, size_t& Pos, uint64_t Limit, uint64_t& Value)
{
    size_t start = Pos;
    Value = 0;
    while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
        Value = Value * 10 + static_cast<uint64_t>(Text[Pos] - '0');
        if (Value > Limit)
            return false;
        ++Pos;
    }
    return Pos > start;
}

} // namespace

bool ParseStat(std::string_view Text, TStatFields& Fields)
{
    size_t open = Text.find('(');
    // The name may hold anything, so it ends at the last ')': memrchr finds it
    // many times faster than a character loop over the fields behind it.
    const void* last = ::memrchr(Text.data(), ')', Text.size());
    if (open == std::string_view::npos || !last)
        return false;
    size_t close = static_cast<size_t>(static_cast<const char*>(last) - Text.data());
    if (close < open)
        return false;
    std::string_view rest = Text.substr(close + 1);
    // Fields after the name: state ppid pgrp session tty_nr.
    size_t pos = 0;
    for (int field = 0; field < 5; ++field) {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        if (pos >= rest.size())
            return false;
        if (field == 0)
            Fields.State = rest[pos];
        if (field < 4) {
            while (pos < rest.size() && rest[pos] != ' ')
                ++pos;
            continue;
        }
        // tty_nr is printed as a signed int.
        bool negative = rest[pos] == '-';
        if (negative)
            ++pos;
        uint64_t tty = 0;
        if (!ReadNumber(rest, pos, 0xFFFFFFFFull, tty))
            return false;
        Fields.TtyNr = negative ? 0 : static_cast<uint32_t>(tty);
    }
    Fields.Comm = Text.substr(open + 1, close - open - 1);
    return true;
}

bool ParseDecimal(std::string_view Text, uint32_t& Value)
{
    size_t pos = 0;
    uint64_t number = 0;
    if (!ReadNumber(Text, pos, 0xFFFFFFFFull, number))
        return false;
    for (; pos < Text.size(); ++pos)
        if (!IsSpace(Text[pos]))
            return false;
    Value = static_cast<uint32_t>(number);
    return true;
}

uint32_t ParseCgroupSession(std::string_view Text)
{
    static constexpr std::string_view kPrefix = "/session-";
    static constexpr std::string_view kSuffix = ".scope";
    size_t from = 0;
    while ((from = Text.find(kPrefix, from)) != std::string_view::npos) {
        size_t pos = from + kPrefix.size();
        from = pos;
        uint64_t number = 0;
        if (!ReadNumber(Text, pos, 0xFFFFFFFFull, number))
            continue;
        if (Text.substr(pos, kSuffix.size()) != kSuffix)
            continue;
        pos += kSuffix.size();
        if (pos < Text.size() && Text[pos] != '/' && Text[pos] != '\n')
            continue;
        if (number != 0 && number != kUnsetAuditId)
            return static_cast<uint32_t>(number);
    }
    return 0;
}

uint32_t SessionFromAudit(std::string_view SessionIdText, bool& NeedCgroup)
{
    uint32_t session = kUnsetAuditId;
    NeedCgroup = !ParseDecimal(SessionIdText, session) || session == kUnsetAuditId;
    return NeedCgroup ? 0 : session;
}

std::string_view ParseKeyValue(std::string_view Text, std::string_view Key)
{
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        if (line.size() > Key.size() && line.substr(0, Key.size()) == Key &&
            line[Key.size()] == '=')
            return line.substr(Key.size() + 1);
        pos = end + 1;
    }
    return {};
}

TTtyDevice DecodeTtyNr(uint32_t TtyNr)
{
    // The kernel's new_encode_dev layout.
    return {(TtyNr >> 8) & 0xFFFu, (TtyNr & 0xFFu) | ((TtyNr >> 12) & 0xFFF00u)};
}

} // namespace ts::proc
