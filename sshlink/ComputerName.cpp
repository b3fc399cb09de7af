/*
 * Tells names that mean this machine from those acceptable as a remote destination, by looking at
 * the text alone.
 */
#include "sshlink/ComputerName.h"

#include "sshlink/Utf8.h"

namespace sshlink {

namespace {

const std::string_view kLocalHost = "localhost";

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlankOrControl(char32_t c)
{
    // Beyond ASCII this takes in the C1 controls, the no-break space, the Unicode spaces, the
    // zero-width space and the byte order mark.
    return c <= 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

} // namespace

bool EqualIgnoringAsciiCase(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (FoldAscii(A[i]) != FoldAscii(B[i]))
            return false;
    return true;
}

bool IsLocalComputerName(std::string_view Name)
{
    return Name.empty() || EqualIgnoringAsciiCase(Name, kLocalHost);
}

bool IsAcceptableComputerName(std::string_view Name)
{
    // A leading dash could be read as a command-line option.
    if (Name.empty() || Name.front() == '-')
        return false;
    for (size_t i = 0; i < Name.size();) {
        char32_t c = 0;
        // NextCodePoint moves i forward, so the loop has no step of its own.
        if (!NextCodePoint(Name, i, c) || IsBlankOrControl(c))
            return false;
    }
    return true;
}

} // namespace sshlink
