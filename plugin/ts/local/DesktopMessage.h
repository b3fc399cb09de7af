#pragma once
// A message to the desktops of a local session: each distinct display that
// the environments of the session's processes name gets a message window,
// run as the session's user with that display's variables alone.

#include "ts/DesktopPlace.h"

#include <string>
#include <vector>

namespace ts::desktop {

struct TDesktopConfig {
    // Where the tools are looked for, in this order; never the caller's PATH.
    // A folder or tool that others than root (or the caller) can change is
    // passed over.
    std::vector<std::string> ToolDirectories = {"/usr/local/bin", "/usr/bin", "/bin"};
    // A dialog that has not failed by then is taken as shown.
    int DialogWindowMs = 1000;
    // A notification tool gets this long to hand the message over.
    int NotificationTimeoutMs = 5000;
    // The whole of a message to the desktops takes no longer than this.
    int StepTimeoutMs = 8000;
    // Where the X displays of this computer have their sockets.
    std::string XSocketDir = "/tmp/.X11-unix";
    // How long X2Go's suspend may take.
    int SuspendTimeoutMs = 15000;
};

// The path of tool Name in the first of Directories where it is an
// executable file, and both it and the folder are writable by nobody but
// their owner, root or the caller; empty when none holds it so.
std::string LookUpTool(const std::vector<std::string>& Directories, std::string_view Name);

// The displays named by the environments of the processes Pids below
// ProcRoot, of those that run as LoginUid (the session's user; any user
// but root when the session has none recorded). Unreadable says that an
// environment could not be read for lack of rights.
std::vector<TDesktopPlace> FindDesktopPlaces(const std::string& ProcRoot,
                                             const std::vector<uint32_t>& Pids, uint32_t LoginUid,
                                             bool& Unreadable);

// The places that may get a message, at most kMaxPlaces: an X display
// whose socket in Config.XSocketDir (X<n> for :n), or a Wayland display
// whose socket in its runtime folder, is a socket that the place's user
// owns. A place whose X socket fails keeps its Wayland display alone.
std::vector<TDesktopPlace> UsablePlaces(const std::vector<TDesktopPlace>& Places,
                                        const TDesktopConfig& Config);

// Shows the message on each of UsablePlaces(Places, Config); found when there is any place, done
// when at least one showed it. Without places: EACCES when Unreadable.
TDeliveryResult ShowOnDesktops(const std::vector<TDesktopPlace>& Places, bool Unreadable,
                               std::string_view Title, std::string_view Message,
                               const TDesktopConfig& Config);

} // namespace ts::desktop
