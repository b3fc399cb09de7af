/*
 * Feeds hostile and ordinary text to the functions that prepare a message for a terminal, and
 * device numbers to the one that finds the terminal's path. Single texts go through
 * MakeTerminalSafe, whose flag picks between line breaks and blanks; BuildTerminalMessage is then
 * checked on heading and body together.
 */
#include "ts/TerminalMessage.h"
#include "ts/local/TerminalWrite.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

struct TSafeCase {
    const char* sName;
    std::string_view Text;
    std::string_view Expected;
};

// A sequence goes with its whole payload, and an unterminated one takes the rest of the text. Some
// literals are split because a hex escape would swallow a following letter such as c or b.
const TSafeCase kSafeCases[] = {
    {"plain", "Back in 5 minutes", "Back in 5 minutes"},
    {"csi-clear-screen", "a\x1b[2Jb", "ab"},
    {"csi-colour-with-params", "\x1b[1;31mred\x1b[0m", "red"},
    {"osc-title-bel", "x\x1b]0;pwned\x07y", "xy"},
    {"osc-title-st", "x\x1b]2;pwned\x1b\\y", "xy"},
    {"dcs", "x\x1bPq#0;2;0;0;0\x1b\\y", "xy"},
    {"charset-switch", "x\x1b(0y", "xy"},
    {"two-char-escape",
     "x\x1b"
     "cy",
     "xy"},
    {"c1-csi", "x\u009b2Jy", "xy"},
    {"c1-next-line", "x\u0085y\u0080", "xy"},
    {"c1-osc", "x\u009d0;t\u009cy", "xy"},
    {"escape-at-end", "x\x1b", "x"},
    {"unterminated-osc", "x\x1b]0;forever", "x"},
    {"bell-and-backspace-dropped",
     "a\x07\x08"
     "b",
     "ab"},
    {"delete-dropped",
     "a\x7f"
     "b",
     "ab"},
    {"tab-becomes-blank", "a\tb", "a b"},
    {"line-feed-kept", "a\nb", "a\r\nb"},
    {"crlf-kept-once", "a\r\nb", "a\r\nb"},
    {"lone-cr-breaks-line", "a\rb", "a\r\nb"},
    {"non-ascii-kept", "Grüße €", "Grüße €"},
};

TEST(TerminalMessage, NothingCanDriveTheTerminal)
{
    for (const TSafeCase& c : kSafeCases)
        EXPECT_EQ(MakeTerminalSafe(c.Text, true), c.Expected) << c.sName;
}

TEST(TerminalMessage, TitleStaysOnOneLine)
{
    // Without line breaks the CR LF pair turns into one blank, not two, and the trailing blank
    // stays.
    EXPECT_EQ(MakeTerminalSafe("Line\none\r\n", false), "Line one ");
}

TEST(TerminalMessage, HeadingThenMessageInUtf8)
{
    EXPECT_EQ(BuildTerminalMessage("Maintenance", "Save your work\nnow"),
              "\r\n*** Maintenance ***\r\nSave your work\r\nnow\r\n");
    EXPECT_EQ(BuildTerminalMessage("", ""), "\r\n*** Message ***\r\n\r\n");
    // The default heading is chosen after stripping: this heading is not empty until its sequence
    // is gone.
    EXPECT_EQ(BuildTerminalMessage("\x1b[2J", "\u00fc"), "\r\n*** Message ***\r\n\xC3\xBC\r\n");
    // Bytes that are no UTF-8 go out as U+FFFD, never as a raw C1 byte.
    EXPECT_EQ(BuildTerminalMessage("", "a\x9b"
                                       "2J\xc3"),
              "\r\n*** Message ***\r\na\xEF\xBF\xBD"
              "2J\xEF\xBF\xBD\r\n");
}

TEST(TerminalWrite, DevicePaths)
{
    EXPECT_EQ(TerminalPath((136u << 8) | 3), "/dev/pts/3");
    // Each pts major spans 256 minors, so 137 with minor 1 is 256 + 1 = 257.
    EXPECT_EQ(TerminalPath((137u << 8) | 1), "/dev/pts/257");
    EXPECT_EQ(TerminalPath((4u << 8) | 2), "/dev/tty2");
    // Serial lines start at minor 64 of major 4: 65 - 64 = 1.
    EXPECT_EQ(TerminalPath((4u << 8) | 65), "/dev/ttyS1");
    EXPECT_EQ(TerminalPath((4u << 8) | 0), "");
    EXPECT_EQ(TerminalPath((5u << 8) | 0), "");
    EXPECT_EQ(TerminalPath(0), "");
}

} // namespace
} // namespace ts
