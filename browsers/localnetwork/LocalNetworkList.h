#pragma once
// The local-network browser's list: servers that advertise ssh by DNS-SD,
// asked of the avahi-daemon over the system bus.

#include <chrono>
#include <string>

namespace browser {

inline constexpr char kLocalNetworkSource[] = "Local network";

// Browses _ssh._tcp and _sftp-ssh._tcp for Time and resolves each service
// to its host name and address; the rows found by then. Without an
// avahi-daemon (or a system bus) the list is empty at once.
std::string LocalNetworkList(std::chrono::milliseconds Time);

} // namespace browser
