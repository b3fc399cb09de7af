#include "ts/local/DesktopMessage.h"

#include "sshlink/FileDescriptor.h"
#include "ts/local/DesktopLaunch.h"
#include "ts/local/ProcEnviron.h"
#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ts::desktop {

namespace {

// A session with more processes than this is looked at in its first ones.
constexpr size_t kMaxProcesses = 4096;

// The first tool of the place's order that is there, by absolute path.
bool FindTool(const TDesktopPlace& Place, const TDesktopConfig& Config, TMessageTool& Tool,
              std::string& Path)
{
    for (const TMessageTool& tool : ToolsFor(Place)) {
        Path = LookUpTool(Config.ToolDirectories, tool.Name);
        if (!Path.empty()) {
            Tool = tool;
            return true;
        }
    }
    return false;
}

// A socket (never a link to one) that Uid owns.
bool IsSocketOf(const std::string& Path, uint32_t Uid)
{
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == Uid;
}

// The socket of X display ":n[.s]" in Folder.
std::string XSocketPath(const std::string& Folder, const std::string& Display)
{
    return Folder + "/X" + Display.substr(1, Display.find('.') - 1);
}

std::string WaylandSocketPath(const TDesktopPlace& Place)
{
    return Place.WaylandDisplay.front() == '/' ? Place.WaylandDisplay
                                               : Place.RuntimeDir + "/" + Place.WaylandDisplay;
}

// Only root, or we ourselves, can change it: what root runs from there is
// root's own choice.
bool OnlyTrustedWrite(const std::string& Path)
{
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Starts the message on one place; false with the code of what failed.
bool StartOnPlace(const TDesktopPlace& Place, const std::string& Title, const std::string& Text,
                  const TDesktopConfig& Config, TStartedTool& Started, uint32_t& Error)
{
    TMessageTool tool{};
    TLaunch launch;
    if (!FindTool(Place, Config, tool, launch.Path)) {
        Error = kNoMessageTool;
        return false;
    }
    TAccount account;
    if (!LookUpAccount(Place.Uid, account)) {
        Error = ENOENT;
        return false;
    }
    // Root becomes the user; anybody else can only show it as themselves.
    const uid_t self = ::geteuid();
    if (self != 0 && self != Place.Uid) {
        Error = EPERM;
        return false;
    }
    launch.bDrop = self == 0;
    launch.Uid = Place.Uid;
    launch.Gid = account.Gid;
    launch.Groups = account.Groups;
    launch.Directory = account.Home;
    launch.Arguments = ToolArguments(tool, Title, Text);
    launch.Environment = ToolEnvironment(Place, account.Name, account.Home);
    if (tool.bTextOnInput)
        launch.Input = Text;
    launch.bAwaitEnd = tool.Kind == TToolKind::Notification;
    launch.WindowMs = launch.bAwaitEnd ? Config.NotificationTimeoutMs : Config.DialogWindowMs;
    int error = 0;
    if (!StartTool(launch, Started, error)) {
        Error = static_cast<uint32_t>(error);
        return false;
    }
    return true;
}

// Of the places' failures the one that says most: a refusal for lack of
// rights first (a retry with rights may help), then anything but a missing
// tool, then the missing tool.
uint32_t Weightier(uint32_t Current, uint32_t Next)
{
    auto weight = [](uint32_t Error) {
        return Error == EPERM || Error == EACCES ? 2 : Error == kNoMessageTool ? 0 : 1;
    };
    return Current == 0 || weight(Next) > weight(Current) ? Next : Current;
}

} // namespace

std::string LookUpTool(const std::vector<std::string>& Directories, std::string_view Name)
{
    for (const std::string& directory : Directories) {
        std::string path = directory + "/" + std::string(Name);
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(path.c_str(), X_OK) == 0 && OnlyTrustedWrite(directory) &&
            OnlyTrustedWrite(path))
            return path;
    }
    return std::string();
}

std::vector<TDesktopPlace> FindDesktopPlaces(const std::string& ProcRoot,
                                             const std::vector<uint32_t>& Pids, uint32_t LoginUid,
                                             bool& Unreadable)
{
    std::vector<TDesktopPlace> places;
    std::string environment;
    Unreadable = false;
    for (size_t i = 0; i < Pids.size() && i < kMaxProcesses; ++i) {
        sshlink::TFileDescriptor dir(::open((ProcRoot + "/" + std::to_string(Pids[i])).c_str(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!dir.Valid())
            continue; // ended meanwhile
        char status[4096];
        bool ok = false;
        std::string_view text =
            proc::ReadSmallFile(dir.Get(), "status", status, sizeof(status), ok);
        uint32_t uid = 0;
        if (!ok || !ReadStatusUid(text, uid))
            continue;
        // Never root on a user's display: only the session's user counts.
        if (LoginUid != proc::kUnsetAuditId ? uid != LoginUid : uid == 0)
            continue;
        int error = 0;
        if (!proc::ReadEnvironment(dir.Get(), environment, error)) {
            Unreadable = Unreadable || error == EACCES || error == EPERM;
            continue;
        }
        if (std::optional<TDesktopPlace> place = ReadDesktopPlace(environment, uid)) {
            AddDistinctPlace(places, *place);
            // Bounded: the filter of ShowOnDesktops takes a few of them.
            if (places.size() > kMaxProcesses / 64)
                places.pop_back();
        }
    }
    return places;
}

std::vector<TDesktopPlace> UsablePlaces(const std::vector<TDesktopPlace>& Places,
                                        const TDesktopConfig& Config)
{
    std::vector<TDesktopPlace> usable;
    for (TDesktopPlace place : Places) {
        if (usable.size() == kMaxPlaces)
            break;
        if (!place.Display.empty() &&
            !IsSocketOf(XSocketPath(Config.XSocketDir, place.Display), place.Uid))
            place.Display.clear();
        if (place.Display.empty() && (place.WaylandDisplay.empty() || place.RuntimeDir.empty() ||
                                      !IsSocketOf(WaylandSocketPath(place), place.Uid)))
            continue;
        usable.push_back(std::move(place));
    }
    return usable;
}

TDeliveryResult ShowOnDesktops(const std::vector<TDesktopPlace>& AllPlaces, bool Unreadable,
                               std::string_view Title, std::string_view Message,
                               const TDesktopConfig& Config)
{
    const std::vector<TDesktopPlace> Places = UsablePlaces(AllPlaces, Config);
    if (Places.empty())
        return {false, Unreadable ? static_cast<uint32_t>(EACCES) : 0u};
    const std::string title = DesktopTitle(Title), text = DesktopText(Message);
    if (title.size() + text.size() > kMaxTextBytes)
        return {true, E2BIG};
    // Every place first, then their reports: the windows open side by side.
    std::vector<TStartedTool> started(Places.size());
    std::vector<bool> running(Places.size(), false);
    uint32_t failure = 0;
    for (size_t i = 0; i < Places.size(); ++i) {
        uint32_t error = 0;
        running[i] = StartOnPlace(Places[i], title, text, Config, started[i], error);
        if (!running[i])
            failure = Weightier(failure, error);
    }
    // Their reports within one bound for all.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(Config.StepTimeoutMs);
    bool shown = false;
    for (size_t i = 0; i < Places.size(); ++i) {
        if (!running[i])
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const uint32_t error =
            started[i].Await(static_cast<int>(std::max<int64_t>(0, left.count())));
        shown = shown || error == 0;
        if (error != 0)
            failure = Weightier(failure, error);
    }
    return {true, shown ? 0u : failure};
}

} // namespace ts::desktop
