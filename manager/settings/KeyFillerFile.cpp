/*
 * Stores the key filler as hexadecimal text and reads it back. ReadKeyFiller gets the text through
 * ReadCheckedFile and passes it to ParseKeyFiller, or takes DefaultKeyFiller when no text could be
 * had. What FormatKeyFiller writes parses back to the same bytes, since its heading consists of
 * "#" lines.
 */
#include "KeyFillerFile.h"

#include <fcntl.h>
#include <sstream>

#include "OwnFiles.h"

namespace {

const char FileHeader[] =
    "# Fills the key of the remembered password for user names shorter than 32\n"
    "# characters: 32 bytes as 64 hexadecimal digits. Replacing it makes the\n"
    "# password remembered so far unreadable; nothing else changes.\n";

// Far more than the digits and a comment need.
constexpr std::size_t MaxFileSize = 64 * 1024;

// Takes both letter cases; -1 marks anything else, which ParseKeyFiller rejects before it converts
// a digit.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string FormatKeyFiller(const TKeyFiller& Filler)
{
    static const char sDigits[] = "0123456789abcdef";
    std::string sText = FileHeader;
    for (std::uint8_t iByte : Filler) {
        sText += sDigits[iByte >> 4];
        sText += sDigits[iByte & 15];
    }
    return sText + "\n";
}

bool ParseKeyFiller(const std::string& sText, TKeyFiller& Filler)
{
    std::istringstream lines(sText);
    std::string sLine;
    std::string sDigits;
    while (std::getline(lines, sLine)) {
        // Leading blanks are passed over first, so an indented "#" line is a comment too. A "#"
        // after digits is not and makes parsing fail.
        const auto iStart = sLine.find_first_not_of(" \t\r");
        if (iStart == std::string::npos || sLine[iStart] == '#')
            continue;
        for (char c : sLine.substr(iStart)) {
            if (c == ' ' || c == '\t' || c == '\r')
                continue;
            if (HexValue(c) < 0)
                return false;
            // Digits are gathered across lines, so a break may even fall between the two digits of
            // a byte.
            sDigits += c;
        }
    }
    // Checked before the first byte is stored, so a failed parse leaves Filler as it was.
    if (sDigits.size() != 2 * Filler.size())
        return false;
    // The first digit is the high half: "7f" gives 7 * 16 + 15 = 127.
    for (std::size_t i = 0; i < Filler.size(); ++i)
        Filler[i] =
            static_cast<std::uint8_t>(HexValue(sDigits[2 * i]) * 16 + HexValue(sDigits[2 * i + 1]));
    return true;
}

bool ReadKeyFiller(const std::string& sPath, TKeyFiller& Filler)
{
    // Root's file or the user's own, and no one else may have changed it.
    TFileRule rule;
    rule.bRootMayOwn = true;
    rule.iForbiddenBits = 0002;
    rule.iMaxSize = MaxFileSize;
    std::string sText;
    // Missing and Refused are treated alike, so a true result does not tell whether the file was
    // used.
    if (ReadCheckedFile(AT_FDCWD, sPath, rule, sText) != TReadResult::Read) {
        Filler = DefaultKeyFiller();
        return true;
    }
    return ParseKeyFiller(sText, Filler);
}
