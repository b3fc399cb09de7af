#include "ts/TerminalMessage.h"

#include "Utf.h"
#include "sshlink/FileDescriptor.h"
#include "ts/ProcText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace ts {

namespace {

constexpr char16_t kEsc = 0x1B;
constexpr char16_t kBel = 0x07;
constexpr char16_t kC1Csi = 0x9B;
constexpr char16_t kC1St = 0x9C;

const char16_t kHeadingStart[] = u"*** ";
const char16_t kHeadingEnd[] = u" ***";
const char16_t kUntitled[] = u"Message";
const char16_t kLineBreak[] = u"\r\n";

bool IsC1StringStart(char16_t c)
{
    return c == 0x90 || c == 0x98 || c == 0x9D || c == 0x9E || c == 0x9F;
}

// Skips a control string (OSC, DCS, APC, PM, SOS) up to its terminator.
size_t SkipControlString(std::u16string_view Text, size_t i)
{
    for (; i < Text.size(); ++i) {
        if (Text[i] == kBel || Text[i] == kC1St)
            return i + 1;
        if (Text[i] == kEsc && i + 1 < Text.size() && Text[i + 1] == u'\\')
            return i + 2;
    }
    return i;
}

// Skips CSI parameters and intermediates up to the final byte.
size_t SkipCsi(std::u16string_view Text, size_t i)
{
    for (; i < Text.size(); ++i)
        if (Text[i] >= 0x40 && Text[i] <= 0x7E)
            return i + 1;
    return i;
}

// Returns the index after the escape sequence that starts at i (an ESC).
size_t SkipEscape(std::u16string_view Text, size_t i)
{
    ++i;
    if (i >= Text.size())
        return i;
    char16_t c = Text[i];
    if (c == u'[')
        return SkipCsi(Text, i + 1);
    if (c == u']' || c == u'P' || c == u'_' || c == u'^' || c == u'X')
        return SkipControlString(Text, i + 1);
    while (i < Text.size() && Text[i] >= 0x20 && Text[i] <= 0x2F)
        ++i; // intermediates, as in ESC ( B
    return i < Text.size() ? i + 1 : i;
}

} // namespace

std::u16string MakeTerminalSafe(std::u16string_view Text, bool KeepLineBreaks)
{
    std::u16string out;
    out.reserve(Text.size());
    const std::u16string_view lineBreak = KeepLineBreaks ? kLineBreak : u" ";
    size_t i = 0;
    while (i < Text.size()) {
        char16_t c = Text[i];
        if (c == kEsc) {
            i = SkipEscape(Text, i);
        } else if (c == kC1Csi) {
            i = SkipCsi(Text, i + 1);
        } else if (IsC1StringStart(c)) {
            i = SkipControlString(Text, i + 1);
        } else if (c == u'\r' || c == u'\n') {
            out += lineBreak;
            i += (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ? 2 : 1;
        } else if (c == u'\t') {
            out.push_back(u' ');
            ++i;
        } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

std::string BuildTerminalMessage(std::u16string_view Title, std::u16string_view Message)
{
    std::u16string text = kLineBreak;
    text += kHeadingStart;
    std::u16string title = MakeTerminalSafe(Title, false);
    text += title.empty() ? std::u16string(kUntitled) : title;
    text += kHeadingEnd;
    text += kLineBreak;
    text += MakeTerminalSafe(Message, true);
    text += kLineBreak;
    return vantor::Utf16ToUtf8(text);
}

std::string TerminalPath(uint32_t TtyNr)
{
    proc::TTtyDevice device = proc::DecodeTtyNr(TtyNr);
    // Unix98 pseudo-terminals take majors 136 to 143.
    if (device.Major >= 136 && device.Major <= 143)
        return "/dev/pts/" + std::to_string((device.Major - 136) * 256 + device.Minor);
    if (device.Major == 4 && device.Minor >= 1 && device.Minor < 64)
        return "/dev/tty" + std::to_string(device.Minor);
    if (device.Major == 4 && device.Minor >= 64)
        return "/dev/ttyS" + std::to_string(device.Minor - 64);
    return {};
}

bool WriteToTerminal(uint32_t TtyNr, std::string_view Text, int& Error)
{
    std::string path = TerminalPath(TtyNr);
    if (path.empty()) {
        Error = ENXIO;
        return false;
    }
    // Non-blocking: a stopped or full terminal must not hold up the caller.
    sshlink::TFileDescriptor fd(
        ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
        Error = errno;
        return false;
    }
    proc::TTtyDevice device = proc::DecodeTtyNr(TtyNr);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0 || !S_ISCHR(st.st_mode) ||
        st.st_rdev != makedev(device.Major, device.Minor)) {
        Error = ENXIO;
        return false;
    }
    size_t written = 0;
    while (written < Text.size()) {
        ssize_t n = ::write(fd.Get(), Text.data() + written, Text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            if (written > 0)
                break; // what arrived stays; the rest would block
            Error = errno;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace ts
