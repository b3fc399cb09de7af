// The pure part of messages to desktops: what an environment says about a
// display, the tools' command lines and environments, and the result of a
// message that went to terminals and desktops.

#include "ts/DesktopPlace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

namespace {

using namespace ts::desktop;
using namespace std::string_literals;

// A null sDisplay demands that no place comes back, while an empty one demands a place known only
// by its Wayland display. A faulty XAUTHORITY costs only itself: with a relative path, or one of
// kMaxValueBytes + 1 bytes, the display still counts. A faulty DISPLAY, here with a host, a blank
// or a control character, leaves no place.
TEST(DesktopPlaceTest, ReadsTheDisplayOfAnEnvironment)
{
    struct {
        const char* sName;
        // Entries end in NUL bytes, so the rows need the s suffix, which keeps a literal's full
        // length. Built from a plain const char*, the first row would stop after HOME=/h and lose
        // its display.
        std::string Environment;
        const char* sDisplay; // nullptr: no place
        const char* sAuthority;
        const char* sWayland;
    } const cases[] = {
        {"x-display", "HOME=/h\0DISPLAY=:10\0XAUTHORITY=/h/.Xauthority\0"s, ":10", "/h/.Xauthority",
         ""},
        {"screen", "DISPLAY=:11.0"s, ":11.0", "", ""},
        {"host", "DISPLAY=localhost:11.0"s, nullptr, "", ""},
        {"address", "DISPLAY=10.0.0.1:0"s, nullptr, "", ""},
        {"socket-path-host", "DISPLAY=/tmp/launch-x/org.xquartz:0"s, nullptr, "", ""},
        {"wayland-with-runtime-dir", "WAYLAND_DISPLAY=wayland-0\0XDG_RUNTIME_DIR=/run/user/1000"s,
         "", "", "wayland-0"},
        {"wayland-without-runtime-dir", "WAYLAND_DISPLAY=wayland-0"s, nullptr, "", ""},
        {"none", "HOME=/h\0PATH=/bin\0"s, nullptr, "", ""},
        {"empty", ""s, nullptr, "", ""},
        {"no-number", "DISPLAY=host:"s, nullptr, "", ""},
        {"blank-in-display", "DISPLAY=:0 -x"s, nullptr, "", ""},
        {"control-character", "DISPLAY=:0\x1b"s, nullptr, "", ""},
        {"relative-authority", "DISPLAY=:0\0XAUTHORITY=.Xauthority"s, ":0", "", ""},
        {"too-long-authority", "DISPLAY=:0\0XAUTHORITY=/"s + std::string(kMaxValueBytes, 'a'), ":0",
         "", ""},
        {"later-wins", "DISPLAY=:1\0DISPLAY=:2"s, ":2", "", ""},
        {"cut-entry", "DISPLAY"s, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        const std::optional<TDesktopPlace> place = ReadDesktopPlace(c.Environment, 1000);
        // ASSERT ends the whole test on a mismatch, so place is never read while empty; rows that
        // rightly give no place go on to the next.
        ASSERT_EQ(place.has_value(), c.sDisplay != nullptr);
        if (!place)
            continue;
        EXPECT_EQ(place->Uid, 1000u);
        EXPECT_EQ(place->Display, c.sDisplay);
        EXPECT_EQ(place->XAuthority, c.sAuthority);
        EXPECT_EQ(place->WaylandDisplay, c.sWayland);
    }
}

TEST(DesktopPlaceTest, EachDisplayOnceForEachUser)
{
    // Six additions leave four places, in order of first arrival: first, other, otherUser,
    // wayland. The same display under another uid stays apart, and the second wayland adds
    // nothing.
    std::vector<TDesktopPlace> places;
    TDesktopPlace first{1000, ":10", "", "", "", "", ""};
    TDesktopPlace again{1000, ":10", "/h/.Xauthority", "", "/run/user/1000", "", "C.UTF-8"};
    TDesktopPlace other{1000, ":11", "", "", "", "", ""};
    TDesktopPlace otherUser{1001, ":10", "", "", "", "", ""};
    TDesktopPlace wayland{1000, "", "", "wayland-0", "/run/user/1000", "", ""};
    for (const TDesktopPlace& place : {first, again, other, otherUser, wayland, wayland})
        AddDistinctPlace(places, place);
    // Must be an ASSERT, as the lines below index up to places[3].
    ASSERT_EQ(places.size(), 4u);
    // The first one's gaps are filled by the later one.
    EXPECT_EQ(places[0].XAuthority, "/h/.Xauthority");
    EXPECT_EQ(places[0].RuntimeDir, "/run/user/1000");
    EXPECT_TRUE(places[3].IsWaylandOnly());
}

// The first two numbers of the Uid line must be equal, so 1000 with 0 is refused. 4294967295 is
// refused although both agree: it is the uint32_t form of -1, which stands for no uid. The label
// counts only at the start of a line, hence 7 and not the 5 inside the name.
TEST(DesktopPlaceTest, StatusUidOnlyWhenRealAndEffectiveAgree)
{
    struct {
        const char* sName;
        const char* sStatus;
        bool bRead;
        uint32_t iUid;
    } const cases[] = {
        {"plain", "Name:\tx\nUid:\t1000\t1000\t1000\t1000\nGid:\t1\n", true, 1000},
        {"setuid", "Name:\tx\nUid:\t1000\t0\t0\t0\n", false, 0},
        {"missing", "Name:\tx\nGid:\t1\n", false, 0},
        {"no-such-uid", "Name:\tx\nUid:\t4294967295\t4294967295\n", false, 0},
        {"not-a-number", "Name:\tx\nUid:\tab\tab\n", false, 0},
        {"name-holds-uid", "Name:\tUid:\t5\t5\nUid:\t7\t7\t7\t7\n", true, 7},
    };
    for (const auto& c : cases) {
        uint32_t uid = 0;
        EXPECT_EQ(ReadStatusUid(c.sStatus, uid), c.bRead) << c.sName;
        // After a failed read nothing is asked of uid.
        if (c.bRead) {
            EXPECT_EQ(uid, c.iUid) << c.sName;
        }
    }
}

TEST(DesktopPlaceTest, TitleAndTextAreFilteredAsForTerminals)
{
    // The sequence from ESC to BEL goes as a whole, joining "Re" and "start", and CR LF becomes
    // one blank. A hex escape takes in every hex digit after it, so a letter from a to f right
    // behind \x07 would change the byte.
    EXPECT_EQ(DesktopTitle("Re\x1b]0;x\x07start\r\nnow"), "Restart now");
    EXPECT_EQ(DesktopTitle(""), "Message");
    // Unlike a title, the text keeps its line breaks: CR LF becomes one LF. The tab turns into a
    // blank, and the lone BEL is dropped.
    EXPECT_EQ(DesktopText("a\r\nb\nc\x1b[31m\td\x07"), "a\nb\nc d");
}

// An X display decides the choice even when a Wayland one is there too; the notification tools are
// for places with Wayland alone.
TEST(DesktopPlaceTest, ToolsInTheirOrder)
{
    auto names = [](const TDesktopPlace& Place) {
        std::vector<std::string> out;
        for (const TMessageTool& tool : ToolsFor(Place))
            out.push_back(tool.Name);
        return out;
    };
    EXPECT_EQ(names({1, ":0", "", "wayland-0", "/r", "", ""}),
              (std::vector<std::string>{"zenity", "kdialog", "xmessage"}));
    EXPECT_EQ(names({1, "", "", "wayland-0", "/r", "", ""}),
              (std::vector<std::string>{"notify-send", "gdbus"}));
}

// Whatever the text, it is one argument that no option parser takes as an
// option, or it goes on standard input.
TEST(DesktopPlaceTest, TheTextIsOneArgumentThatIsNoOption)
{
    // Both strings begin with a dash to tempt an option parser. "version" occurs only in the text,
    // so it marks the argument that holds it.
    const std::string title = "-t --help", text = "--version\n-e \"x\" \\ $(id)";
    const TDesktopPlace x11{1, ":0", "", "", "", "", ""};
    const TDesktopPlace wayland{1, "", "", "wayland-0", "/r", "", ""};
    for (const TDesktopPlace& place : {x11, wayland})
        for (const TMessageTool& tool : ToolsFor(place)) {
            SCOPED_TRACE(tool.Name);
            const std::vector<std::string> arguments = ToolArguments(tool, title, text);
            const auto holding =
                std::count_if(arguments.begin(), arguments.end(), [&](const std::string& a) {
                    return a.find("version") != std::string::npos;
                });
            EXPECT_EQ(holding, tool.bTextOnInput ? 0 : 1);
            for (size_t i = 0; i < arguments.size(); ++i) {
                // Three counts the marker itself, the title and the text. Tools that use no marker
                // are not held to this.
                if (arguments[i] == "--") {
                    EXPECT_EQ(arguments.size() - i, 3u) << "title and text follow the marker";
                }
            }
        }
    // Option and value share one argument, so the value's leading dashes cannot start an option of
    // their own.
    EXPECT_EQ(
        ToolArguments({"zenity", TToolKind::Dialog, false}, title, text),
        (std::vector<std::string>{"--info", "--no-markup", "--title=" + title, "--text=" + text}));
    EXPECT_EQ(ToolArguments({"xmessage", TToolKind::Dialog, true}, title, text),
              (std::vector<std::string>{"-center", "-title", title, "-file", "-"}));
    const std::vector<std::string> gdbus =
        ToolArguments({"gdbus", TToolKind::Notification, false}, title, text);
    // gdbus parses its parameters as GVariant text, so the message must arrive as a quoted string
    // with newline, quotes and backslash escaped. The raw literal needs its x delimiter because
    // the text itself contains )" near the end. Index 9 shifts if an argument is added before it.
    EXPECT_EQ(gdbus[9], R"x("--version\n-e \"x\" \\ $(id)")x");
}

// Whole vectors are compared, so an extra variable or another order fails too. The place brings no
// bus address of its own; the expected one is its runtime directory with /bus appended.
TEST(DesktopPlaceTest, TheToolsEnvironmentIsThePlacesAlone)
{
    const TDesktopPlace place{1000, ":10",        "/h/.Xauthority", "", "/run/user/1000",
                              "",   "de_DE.UTF-8"};
    EXPECT_EQ(ToolEnvironment(place, "anna", "/home/anna"),
              (std::vector<std::string>{"DISPLAY=:10", "XAUTHORITY=/h/.Xauthority",
                                        "XDG_RUNTIME_DIR=/run/user/1000",
                                        "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1000/bus",
                                        "HOME=/home/anna", "USER=anna", "LOGNAME=anna",
                                        "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=de_DE.UTF-8"}));
    // A locale that is not UTF-8 is replaced by C.UTF-8, and an empty home becomes "/". HOME sits
    // at index 1 because the empty authority and runtime directory leave no entries behind
    // DISPLAY.
    const TDesktopPlace latin{1000, ":10", "", "", "", "", "de_DE"};
    const std::vector<std::string> environment = ToolEnvironment(latin, "anna", "");
    EXPECT_EQ(environment.back(), "LANG=C.UTF-8");
    EXPECT_EQ(environment[1], "HOME=/");
}

// One success on either side gives 0. Otherwise a missing desktop tool outranks the terminals' EIO
// but not their EACCES, and ENXIO is left for when neither side has anything to report.
TEST(DesktopPlaceTest, ResultOfTerminalsAndDesktops)
{
    // unreadable carries an error although its flag is false; that error must still come through
    // as EACCES instead of ENXIO, unless a terminal got the message.
    const TDeliveryResult none{}, done{true, 0}, refused{true, EACCES}, noTool{true, ENOMEDIUM},
        unreadable{false, EACCES}, failed{true, EIO};
    struct {
        const char* sName;
        TDeliveryResult Terminals, Desktop;
        uint32_t iResult;
    } const cases[] = {
        {"terminal-only", done, none, 0},
        {"terminal-only-failed", failed, none, EIO},
        {"neither", none, none, ENXIO},
        {"desktop-only", none, done, 0},
        {"both-one-done", failed, done, 0},
        {"desktop-without-tool", none, noTool, ENOMEDIUM},
        {"terminal-failed-desktop-without-tool", failed, noTool, ENOMEDIUM},
        {"terminal-refused-desktop-without-tool", refused, noTool, EACCES},
        {"environments-unreadable", none, unreadable, EACCES},
        {"terminal-done-environments-unreadable", done, unreadable, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CombineMessageResults(c.Terminals, c.Desktop), c.iResult) << c.sName;
}

} // namespace
