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
    std::vector<std::string> ToolDirectories = {"/usr/local/bin", "/usr/bin", "/bin"};
    // A dialog that has not failed by then is taken as shown.
    int DialogWindowMs = 1000;
    // A notification tool gets this long to hand the message over.
    int NotificationTimeoutMs = 5000;
    // How long X2Go's suspend may take.
    int SuspendTimeoutMs = 15000;
};

// The displays named by the environments of the processes Pids below
// ProcRoot, of those that run as LoginUid (the session's user; any user
// but root when the session has none recorded). Unreadable says that an
// environment could not be read for lack of rights.
std::vector<TDesktopPlace> FindDesktopPlaces(const std::string& ProcRoot,
                                             const std::vector<uint32_t>& Pids, uint32_t LoginUid,
                                             bool& Unreadable);

// Shows the message on each of Places; found when there is any place, done
// when at least one showed it. Without places: EACCES when Unreadable.
TDeliveryResult ShowOnDesktops(const std::vector<TDesktopPlace>& Places, bool Unreadable,
                               std::string_view Title, std::string_view Message,
                               const TDesktopConfig& Config);

} // namespace ts::desktop
