/*
 * Finds out on which desktop a user can be shown a message, and prepares the command that shows
 * it. ReadDesktopPlace extracts a place from a process's environment block, AddDistinctPlace
 * merges places on the same display, and ToolsFor, ToolArguments and ToolEnvironment turn a place
 * into candidate programs with their arguments and variables. The table kVariables drives reading,
 * merging and writing alike, so a new variable is added there. Nothing here starts a program;
 * CombineMessageResults only joins the outcomes of terminal and desktop delivery into one code.
 */
#include "ts/DesktopPlace.h"

#include "ts/TerminalMessage.h"

#include <algorithm>

namespace ts::desktop {

namespace {

const char kUntitled[] = "Message";
const char kAppName[] = "Tessaline";
const char kToolPath[] = "PATH=/usr/local/bin:/usr/bin:/bin";
const char kFallbackLanguage[] = "C.UTF-8";
const char kPlainName[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";

// xmessage alone has its last field set, and it alone is told by ToolArguments to read the text
// from standard input.
const TMessageTool kDialogs[] = {
    {"zenity", TToolKind::Dialog, false},
    {"kdialog", TToolKind::Dialog, false},
    {"xmessage", TToolKind::Dialog, true},
};
const TMessageTool kNotifiers[] = {
    {"notify-send", TToolKind::Notification, false},
    {"gdbus", TToolKind::Notification, false},
};

// Rejecting empty values here lets the validators in kVariables look at the first character
// without a check of their own.
bool IsPrintable(std::string_view Value)
{
    return !Value.empty() && Value.size() <= kMaxValueBytes &&
           std::all_of(Value.begin(), Value.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool IsOf(std::string_view Value, std::string_view Allowed)
{
    return Value.find_first_not_of(Allowed) == std::string_view::npos;
}

bool IsDigits(std::string_view Value) { return !Value.empty() && IsOf(Value, "0123456789"); }

// :display[.screen]: a display of this computer, by its socket; one with a
// host part would go over the network.
bool IsXDisplay(std::string_view Value)
{
    // The last colon must also be the first character. ":0.1" passes, while "host:0" and "::0"
    // fail here; ":0." fails below because its screen number is empty.
    const size_t colon = Value.rfind(':');
    if (colon != 0)
        return false;
    std::string_view number = Value.substr(colon + 1);
    const size_t dot = number.find('.');
    if (dot != std::string_view::npos && !IsDigits(number.substr(dot + 1)))
        return false;
    return IsDigits(number.substr(0, dot));
}

bool IsAbsolutePath(std::string_view Value) { return Value.front() == '/'; }

// The slash is allowed because WAYLAND_DISPLAY may hold an absolute socket path as well as a bare
// name.
bool IsWaylandSocket(std::string_view Value) { return IsOf(Value, std::string(kPlainName) + "/"); }

bool IsLocaleName(std::string_view Value) { return IsOf(Value, std::string(kPlainName) + "@"); }

struct TVariable {
    std::string_view Name;
    // A pointer to member lets one loop read or write the matching field of whichever place it is
    // given.
    std::string TDesktopPlace::*Field;
    bool (*Valid)(std::string_view);
};

const TVariable kVariables[] = {
    {"DISPLAY", &TDesktopPlace::Display, IsXDisplay},
    {"XAUTHORITY", &TDesktopPlace::XAuthority, IsAbsolutePath},
    {"WAYLAND_DISPLAY", &TDesktopPlace::WaylandDisplay, IsWaylandSocket},
    {"XDG_RUNTIME_DIR", &TDesktopPlace::RuntimeDir, IsAbsolutePath},
    {"DBUS_SESSION_BUS_ADDRESS", &TDesktopPlace::BusAddress, [](std::string_view) { return true; }},
    {"LANG", &TDesktopPlace::Language, IsLocaleName},
};

bool SameDisplay(const TDesktopPlace& A, const TDesktopPlace& B)
{
    if (A.Uid != B.Uid)
        return false;
    // If either place has an X display, the X displays alone decide, so a place with one never
    // equals a Wayland-only place. Without any, the socket name counts together with its runtime
    // folder, since the same name is used in many folders.
    if (!A.Display.empty() || !B.Display.empty())
        return A.Display == B.Display;
    return A.WaylandDisplay == B.WaylandDisplay && A.RuntimeDir == B.RuntimeDir;
}

// A GVariant text string: quoted, backslash and quote escaped; the line
// breaks, the only control characters left, as \n.
std::string VariantString(std::string_view Text)
{
    std::string out = "\"";
    for (char c : Text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + '"';
}

bool IsRightsRefusal(uint32_t Error) { return Error == EPERM || Error == EACCES; }

} // namespace

std::optional<TDesktopPlace> ReadDesktopPlace(std::string_view Environment, uint32_t Uid)
{
    TDesktopPlace place;
    place.Uid = Uid;
    while (!Environment.empty()) {
        // find gives npos for a last entry without a terminator; min turns that into the remaining
        // length.
        const size_t end = std::min(Environment.find('\0'), Environment.size());
        const std::string_view entry = Environment.substr(0, end);
        Environment.remove_prefix(std::min(end + 1, Environment.size()));
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view name = entry.substr(0, equals), value = entry.substr(equals + 1);
        // A value that fails its check is skipped as if unset. When a name occurs twice, the last
        // valid value stays.
        for (const TVariable& variable : kVariables)
            if (name == variable.Name && IsPrintable(value) && variable.Valid(value))
                place.*variable.Field = std::string(value);
    }
    // An X display is enough by itself, but a Wayland socket also needs the runtime folder.
    if (place.Display.empty() && (place.WaylandDisplay.empty() || place.RuntimeDir.empty()))
        return std::nullopt;
    return place;
}

void AddDistinctPlace(std::vector<TDesktopPlace>& Places, const TDesktopPlace& Place)
{
    auto known = std::find_if(Places.begin(), Places.end(),
                              [&](const TDesktopPlace& p) { return SameDisplay(p, Place); });
    if (known == Places.end()) {
        Places.push_back(Place);
        return;
    }
    // The first place found keeps its values and only gaps are filled. If it lacks XAUTHORITY and
    // a later process on the same display has it, the later one's value is taken.
    for (const TVariable& variable : kVariables)
        if ((*known).*variable.Field == std::string())
            (*known).*variable.Field = Place.*variable.Field;
}

bool ReadStatusUid(std::string_view Status, uint32_t& Uid)
{
    // The leading newline ties the match to the start of a line, so "Uid:" inside another field's
    // text does not count.
    static constexpr std::string_view kField = "\nUid:";
    const size_t at = Status.find(kField);
    if (at == std::string_view::npos)
        return false;
    std::string_view rest = Status.substr(at + kField.size());
    rest = rest.substr(0, rest.find('\n'));
    uint64_t ids[2] = {0, 0};
    size_t pos = 0;
    // The kernel lists the real uid first and the effective uid second; the rest of the line is
    // ignored.
    for (uint64_t& id : ids) {
        while (pos < rest.size() && (rest[pos] == '\t' || rest[pos] == ' '))
            ++pos;
        const size_t start = pos;
        while (pos < rest.size() && rest[pos] >= '0' && rest[pos] <= '9' && pos - start < 10)
            id = id * 10 + static_cast<uint64_t>(rest[pos++] - '0');
        // The ten-digit limit keeps id within 64 bits, and 0xFFFFFFFF, the "no user" value, is
        // refused.
        if (pos == start || id >= 0xFFFFFFFFull)
            return false;
    }
    // A process running with another user's rights is not accepted: "1000 1000" gives 1000, "1000
    // 0" gives false. Uid is written only on success.
    if (ids[0] != ids[1])
        return false;
    Uid = static_cast<uint32_t>(ids[0]);
    return true;
}

std::string DesktopTitle(std::string_view Title)
{
    // A title with nothing left after filtering is replaced, so the tools get a heading in any
    // case.
    std::string title = MakeTerminalSafe(Title, false);
    return title.empty() ? kUntitled : title;
}

std::string DesktopText(std::string_view Message)
{
    std::string text = MakeTerminalSafe(Message, true);
    // Carriage returns go, since VariantString escapes only the newline among control characters.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::vector<TMessageTool> ToolsFor(const TDesktopPlace& Place)
{
    // The dialog programs are offered only where there is an X display; a Wayland-only place gets
    // the notifiers.
    if (Place.IsWaylandOnly())
        return {std::begin(kNotifiers), std::end(kNotifiers)};
    return {std::begin(kDialogs), std::end(kDialogs)};
}

std::vector<std::string> ToolArguments(const TMessageTool& Tool, const std::string& Title,
                                       const std::string& Text)
{
    const std::string_view name = Tool.Name;
    // Glued to its option, a value is never read as an option of its own.
    if (name == "zenity")
        return {"--info", "--no-markup", "--title=" + Title, "--text=" + Text};
    if (name == "kdialog")
        return {"--title=" + Title, "--msgbox=" + Text};
    // Text is not among these arguments: "-file -" makes xmessage read standard input, so whoever
    // starts it must write the text there.
    if (name == "xmessage")
        return {"-center", "-title", Title, "-file", "-"};
    // The "--" ends the options, so a title such as "-x" is taken as text.
    if (name == "notify-send")
        return {"--app-name=" + std::string(kAppName), "--", Title, Text};
    // gdbus: Notify(app, replaces, icon, summary, body, actions, hints, expiry).
    return {"call",
            "--session",
            "--dest=org.freedesktop.Notifications",
            "--object-path=/org/freedesktop/Notifications",
            "--method=org.freedesktop.Notifications.Notify",
            VariantString(kAppName),
            "uint32 0",
            "\"\"",
            VariantString(Title),
            VariantString(Text),
            "@as []",
            "@a{sv} {}",
            "int32 -1"};
}

std::vector<std::string> ToolEnvironment(const TDesktopPlace& Place, const std::string& UserName,
                                         const std::string& Home)
{
    std::vector<std::string> environment;
    auto add = [&](std::string_view Name, const std::string& Value) {
        if (!Value.empty())
            environment.push_back(std::string(Name) + "=" + Value);
    };
    // LANG is left out of this loop because it is added once at the end, after the encoding check.
    for (const TVariable& variable : kVariables)
        if (variable.Field != &TDesktopPlace::Language)
            add(variable.Name, Place.*variable.Field);
    // The session bus of a login is in its runtime folder.
    if (Place.BusAddress.empty() && !Place.RuntimeDir.empty())
        add("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Place.RuntimeDir + "/bus");
    // This goes through add, which drops empty values, so a missing home becomes "/" first.
    add("HOME", Home.empty() ? std::string("/") : Home);
    add("USER", UserName);
    add("LOGNAME", UserName);
    environment.push_back(kToolPath);
    // The tools read their arguments in the locale's encoding: UTF-8 it must be.
    const std::string& language = Place.Language;
    // The test is by exact spelling: "de_DE.UTF-8" is kept, while "de_DE" or an empty language
    // becomes C.UTF-8.
    const bool bUtf8 =
        language.find(".UTF-8") != std::string::npos || language.find(".utf8") != std::string::npos;
    add("LANG", bUtf8 ? language : std::string(kFallbackLanguage));
    return environment;
}

// One successful delivery outweighs any failure. Otherwise a refusal for lack of rights comes
// before other errors, so a caller can tell that more rights might help; after that the desktop's
// error precedes the terminals', and ENXIO means neither found a target.
uint32_t CombineMessageResults(const TDeliveryResult& Terminals, const TDeliveryResult& Desktop)
{
    if ((Terminals.bFound && Terminals.Error == 0) || (Desktop.bFound && Desktop.Error == 0))
        return 0;
    if (Terminals.bFound && IsRightsRefusal(Terminals.Error))
        return Terminals.Error;
    // Unlike the terminals' refusal, this one counts even without bFound. Terminals found with EIO
    // and a desktop not found with EPERM give EPERM.
    if (IsRightsRefusal(Desktop.Error))
        return Desktop.Error;
    if (Desktop.bFound)
        return Desktop.Error;
    if (Terminals.bFound)
        return Terminals.Error;
    return ENXIO;
}

} // namespace ts::desktop
