#include "ts/TerminalMessage.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

struct TSafeCase {
    const char* sName;
    std::u16string_view Text;
    std::u16string_view Expected;
};

const TSafeCase kSafeCases[] = {
    {"plain", u"Back in 5 minutes", u"Back in 5 minutes"},
    {"csi-clear-screen", u"a\x1b[2Jb", u"ab"},
    {"csi-colour-with-params", u"\x1b[1;31mred\x1b[0m", u"red"},
    {"osc-title-bel", u"x\x1b]0;pwned\x07y", u"xy"},
    {"osc-title-st", u"x\x1b]2;pwned\x1b\\y", u"xy"},
    {"dcs", u"x\x1bPq#0;2;0;0;0\x1b\\y", u"xy"},
    {"charset-switch", u"x\x1b(0y", u"xy"},
    {"two-char-escape",
     u"x\x1b"
     u"cy",
     u"xy"},
    {"c1-csi", u"x\u009b2Jy", u"xy"},
    {"c1-next-line", u"x\u0085y\u0080", u"xy"},
    {"c1-osc", u"x\u009d0;t\u009cy", u"xy"},
    {"escape-at-end", u"x\x1b", u"x"},
    {"unterminated-osc", u"x\x1b]0;forever", u"x"},
    {"bell-and-backspace-dropped",
     u"a\x07\x08"
     u"b",
     u"ab"},
    {"delete-dropped",
     u"a\x7f"
     u"b",
     u"ab"},
    {"tab-becomes-blank", u"a\tb", u"a b"},
    {"line-feed-kept", u"a\nb", u"a\r\nb"},
    {"crlf-kept-once", u"a\r\nb", u"a\r\nb"},
    {"lone-cr-breaks-line", u"a\rb", u"a\r\nb"},
    {"non-ascii-kept", u"Grüße €", u"Grüße €"},
};

TEST(TerminalMessage, NothingCanDriveTheTerminal)
{
    for (const TSafeCase& c : kSafeCases)
        EXPECT_EQ(MakeTerminalSafe(c.Text, true), c.Expected) << c.sName;
}

TEST(TerminalMessage, TitleStaysOnOneLine)
{
    EXPECT_EQ(MakeTerminalSafe(u"Line\none\r\n", false), u"Line one ");
}

TEST(TerminalMessage, HeadingThenMessageInUtf8)
{
    EXPECT_EQ(BuildTerminalMessage(u"Maintenance", u"Save your work\nnow"),
              "\r\n*** Maintenance ***\r\nSave your work\r\nnow\r\n");
    EXPECT_EQ(BuildTerminalMessage(u"", u""), "\r\n*** Message ***\r\n\r\n");
    EXPECT_EQ(BuildTerminalMessage(u"\x1b[2J", u"\u00fc"), "\r\n*** Message ***\r\n\xC3\xBC\r\n");
}

TEST(TerminalMessage, DevicePaths)
{
    EXPECT_EQ(TerminalPath((136u << 8) | 3), "/dev/pts/3");
    EXPECT_EQ(TerminalPath((137u << 8) | 1), "/dev/pts/257");
    EXPECT_EQ(TerminalPath((4u << 8) | 2), "/dev/tty2");
    EXPECT_EQ(TerminalPath((4u << 8) | 65), "/dev/ttyS1");
    EXPECT_EQ(TerminalPath((4u << 8) | 0), "");
    EXPECT_EQ(TerminalPath((5u << 8) | 0), "");
    EXPECT_EQ(TerminalPath(0), "");
}

} // namespace
} // namespace ts
