/*
 * Picks single values out of /proc and logind text, working on views of the caller's buffer.
 * ReadNumber is the digit reader beneath the numeric parsers, each of which passes the largest
 * value it accepts. The parsers that return bool write their output only on success. Comm and the
 * result of ParseKeyValue point into the text passed in, so they are valid only as long as that
 * buffer is unchanged.
 */
#include "ts/local/ProcText.h"

#include "ts/SessionIds.h"

#include <cstring>

namespace ts::proc {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Reads an unsigned decimal from Text at Pos; false without a digit or on
// overflow. Pos ends after the digits.
bool ReadNumber(std::string_view Text, size_t& Pos, uint64_t Limit, uint64_t& Value)
{
    // The limit is tested after each digit, so Value is at most Limit before the next
    // multiplication. With the largest limit used here, 10^18, that gives at most 10^19 + 9, which
    // still fits 64 bits; a much larger limit could wrap.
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

// For "7 (a) b) S 1 7 7 34816 0" the name is "a) b", the state S, the parent 1 and the terminal
// 34816.
bool ParseStat(std::string_view Text, TStatFields& Fields)
{
    size_t open = Text.find('(');
    // The name may hold anything, so it ends at the last ')': memrchr finds it
    // many times faster than a character loop over the fields behind it.
    const void* last = ::memrchr(Text.data(), ')', Text.size());
    if (open == std::string_view::npos || !last)
        return false;
    size_t close = static_cast<size_t>(static_cast<const char*>(last) - Text.data());
    // Without this test a ")" before the first "(" would make the length of the name wrap.
    if (close < open)
        return false;
    std::string_view rest = Text.substr(close + 1);
    // Fields after the name: state ppid pgrp session tty_nr.
    TStatFields fields;
    size_t pos = 0;
    // Fields 3 and 4, the process group and session, are stepped over unread.
    for (int field = 1; field <= 5; ++field) {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        if (pos >= rest.size())
            return false;
        uint64_t number = 0;
        if (field == 1) {
            fields.State = rest[pos];
        } else if (field == 2) {
            if (!ReadNumber(rest, pos, 0xFFFFFFFFull, number))
                return false;
            fields.Ppid = static_cast<uint32_t>(number);
        } else if (field == 5) {
            // tty_nr is printed as a signed int.
            bool negative = rest[pos] == '-';
            // A negative number means no terminal and becomes 0, but digits must still follow the
            // sign.
            if (negative)
                ++pos;
            if (!ReadNumber(rest, pos, 0xFFFFFFFFull, number))
                return false;
            fields.TtyNr = negative ? 0 : static_cast<uint32_t>(number);
        }
        while (pos < rest.size() && rest[pos] != ' ')
            ++pos;
    }
    fields.Comm = Text.substr(open + 1, close - open - 1);
    Fields = fields;
    return true;
}

bool ParseStartTime(std::string_view Text, uint64_t& StartTime)
{
    const void* last = ::memrchr(Text.data(), ')', Text.size());
    if (!last)
        return false;
    std::string_view rest =
        Text.substr(static_cast<size_t>(static_cast<const char*>(last) - Text.data()) + 1);
    size_t pos = 0;
    // The name is field 2 of the line, so field 22 is the 20th behind it and 19 are skipped. If
    // the text ends early, pos stops at its end and ReadNumber fails for want of a digit.
    for (int field = 1; field < 20; ++field) {
        while (pos < rest.size() && rest[pos] == ' ')
            ++pos;
        while (pos < rest.size() && rest[pos] != ' ')
            ++pos;
    }
    while (pos < rest.size() && rest[pos] == ' ')
        ++pos;
    uint64_t number = 0;
    if (!ReadNumber(rest, pos, 1000000000000000000ull, number))
        return false;
    StartTime = number;
    return true;
}

bool ParseStatusRealUid(std::string_view Text, uint32_t& Uid)
{
    // The newline in the key ties the match to the start of a line; a "Uid:" on the very first
    // line is therefore not found.
    static constexpr std::string_view kField = "\nUid:";
    const size_t at = Text.find(kField);
    if (at == std::string_view::npos)
        return false;
    size_t pos = at + kField.size();
    while (pos < Text.size() && (Text[pos] == '\t' || Text[pos] == ' '))
        ++pos;
    uint64_t uid = 0;
    // The limit is one below kUnsetAuditId, so a uid returned from here never equals the unset
    // value.
    if (!ReadNumber(Text, pos, 0xFFFFFFFEull, uid))
        return false;
    if (pos < Text.size() && Text[pos] != '\t' && Text[pos] != ' ' && Text[pos] != '\n')
        return false;
    Uid = static_cast<uint32_t>(uid);
    return true;
}

// Leading blanks are refused, since ReadNumber needs a digit at once. 4294967295 is accepted, so
// callers must compare with kUnsetAuditId themselves.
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

// "1:name=systemd:/user.slice/user-1000.slice/session-5.scope" leaves "1000.slice/session-5" as
// the middle, which splits into uid 1000 and name "5". A line that fails a test is passed over,
// and the search goes on with the next.
bool ParseCgroupScope(std::string_view Text, TCgroupScope& Scope)
{
    static constexpr std::string_view kUnified = "0::";
    static constexpr std::string_view kNamed = ":name=systemd:";
    static constexpr std::string_view kSlice = "/user.slice/user-";
    static constexpr std::string_view kSession = ".slice/session-";
    static constexpr std::string_view kScope = ".scope";
    size_t pos = 0;
    while (pos < Text.size()) {
        size_t end = Text.find('\n', pos);
        if (end == std::string_view::npos)
            end = Text.size();
        std::string_view line = Text.substr(pos, end - pos);
        pos = end + 1;
        // The hierarchy: "0::" or "N:name=systemd:", N digits.
        std::string_view path;
        if (line.substr(0, kUnified.size()) == kUnified) {
            path = line.substr(kUnified.size());
        } else {
            size_t digits = 0;
            while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9')
                ++digits;
            if (digits == 0 || line.substr(digits, kNamed.size()) != kNamed)
                continue;
            path = line.substr(digits + kNamed.size());
        }
        // The length test guarantees that prefix and suffix do not overlap, so the length of
        // middle cannot wrap.
        if (path.substr(0, kSlice.size()) != kSlice ||
            path.size() < kSlice.size() + kScope.size() ||
            path.substr(path.size() - kScope.size()) != kScope)
            continue;
        std::string_view middle =
            path.substr(kSlice.size(), path.size() - kSlice.size() - kScope.size());
        const size_t split = middle.find(kSession);
        if (split == std::string_view::npos)
            continue;
        std::string_view uidText = middle.substr(0, split);
        std::string_view name = middle.substr(split + kSession.size());
        // One component each: nothing more may hide in either part.
        if (uidText.find('/') != std::string_view::npos || name.find('/') != std::string_view::npos)
            continue;
        size_t digitsEnd = 0;
        uint64_t uid = 0;
        // A leading zero is refused so that each uid has one spelling: "0" passes, "01000" does
        // not. Comparing digitsEnd with the size refuses anything behind the digits.
        if ((uidText.size() > 1 && uidText[0] == '0') ||
            !ReadNumber(uidText, digitsEnd, kUnsetAuditId - 1, uid) || digitsEnd != uidText.size())
            continue;
        std::optional<uint32_t> session = LogindSessionId(name);
        if (!session)
            continue;
        Scope = {static_cast<uint32_t>(uid), *session};
        return true;
    }
    return false;
}

// A result of 0 is the system session only while NeedCgroup is false: "3\n" gives 3 and false,
// "4294967295" gives 0 and true.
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
        // The "=" must follow the key directly, so the key "USER" does not match a line
        // "USER_ID=5". The first match wins, and an empty value looks the same as an absent key.
        if (line.size() > Key.size() && line.substr(0, Key.size()) == Key &&
            line[Key.size()] == '=')
            return line.substr(Key.size() + 1);
        pos = end + 1;
    }
    return {};
}

// The minor number is split: its low 8 bits are bits 0 to 7, the rest bits 20 to 31, with the
// major between them. 0x00108803 gives major 136 and minor 0x103, which is 259.
TTtyDevice DecodeTtyNr(uint32_t TtyNr)
{
    // The kernel's new_encode_dev layout.
    return {(TtyNr >> 8) & 0xFFFu, (TtyNr & 0xFFu) | ((TtyNr >> 12) & 0xFFF00u)};
}

} // namespace ts::proc
