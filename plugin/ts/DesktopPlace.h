#pragma once
// Where a session's desktop is and what shows a message there: the display
// variables read from the environment of a process of the session, the
// message tools in their fixed order, and their command lines. Pure: the
// environments come from whoever reads /proc.

#include "ts/ScriptNumbers.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ts::desktop {

// No tool to show the message on the desktop, and a tool that failed at
// once: codes shared with the remote script (ScriptNumbers.h).
inline constexpr uint32_t kNoMessageTool = ScriptNumber("notool");
inline constexpr uint32_t kMessageToolFailed = ScriptNumber("toolfailed");

// What is read of one environment, and the longest value taken.
inline constexpr size_t kMaxEnvironmentBytes = 128 * 1024;
inline constexpr size_t kMaxValueBytes = 1024;
// A message longer than this does not fit one argument of a tool.
inline constexpr size_t kMaxTextBytes = 100000;

// One display of a session, and the user its processes run as.
struct TDesktopPlace {
    uint32_t Uid = 0;
    std::string Display;        // X11, e.g. ":10"
    std::string XAuthority;     // the X cookie file
    std::string WaylandDisplay; // e.g. "wayland-0"
    std::string RuntimeDir;     // XDG_RUNTIME_DIR
    std::string BusAddress;     // DBUS_SESSION_BUS_ADDRESS
    std::string Language;       // LANG, when it is a plain locale name

    bool IsWaylandOnly() const { return Display.empty(); }
};

// The display that a NUL-separated environment names, from a process that
// runs as Uid; none when it names no usable display. A value that is too
// long, holds anything but printable ASCII or does not have its variable's
// form is left out, as if unset.
std::optional<TDesktopPlace> ReadDesktopPlace(std::string_view Environment, uint32_t Uid);

// Adds Place unless Places has its display already (same user, same X
// display, or for Wayland alone the same socket); what the first one lacks
// the later one may fill in.
void AddDistinctPlace(std::vector<TDesktopPlace>& Places, const TDesktopPlace& Place);

// The real and effective uid of /proc/PID/status when they are one.
bool ReadStatusUid(std::string_view Status, uint32_t& Uid);

// The title and the text as a message window shows them: control characters
// and escape sequences filtered as for terminals, line breaks as LF; an empty
// title becomes the terminals' heading word.
std::string DesktopTitle(std::string_view Title);
std::string DesktopText(std::string_view Message);

enum class TToolKind { Dialog, Notification };

struct TMessageTool {
    const char* Name;
    TToolKind Kind;
    bool bTextOnInput; // the text comes on standard input
};

// The tools for a place in the order they are tried: dialogs for an X
// display, desktop notifications for a Wayland-only session.
std::vector<TMessageTool> ToolsFor(const TDesktopPlace& Place);

// The tool's arguments after its path. The text is one argument of its own
// (never read as an option) or, with bTextOnInput, not among them.
std::vector<std::string> ToolArguments(const TMessageTool& Tool, const std::string& Title,
                                       const std::string& Text);

// The whole environment of the tool: the place's variables, the user's
// HOME, USER and LOGNAME, a fixed PATH and a UTF-8 locale; nothing else.
std::vector<std::string> ToolEnvironment(const TDesktopPlace& Place, const std::string& UserName,
                                         const std::string& Home);

// One result of a message to a session from both ways of delivery: 0, or an
// errno-style code; Found says that the session has that kind of place.
struct TDeliveryResult {
    bool bFound = false;
    uint32_t Error = 0;
};

// Delivered when either delivery was; else a refusal for lack of rights
// (which a retry with rights may overcome), else the desktop's failure when
// the session has one, else the terminals', else "no terminal" (ENXIO).
uint32_t CombineMessageResults(const TDeliveryResult& Terminals, const TDeliveryResult& Desktop);

} // namespace ts::desktop
