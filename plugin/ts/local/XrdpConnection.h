#pragma once
// Reset of an xrdp desktop: the xrdp process that serves the session's
// client is the one connected (by TCP, as to Xvnc, or by a unix socket, as
// to xorgxrdp) to a socket that a process of the session holds. Ending it
// drops the client; the session runs on, and the user's next login
// reconnects to it.

#include <cstdint>
#include <string>
#include <vector>

namespace ts::xrdp {

// The name of xrdp's connection processes: the listener and one child per
// client.
inline constexpr char kConnectionName[] = "xrdp";

// Sends SIGTERM to each of Candidates that, checked right before through a
// process descriptor, is connected to a socket of one of Members; Ended
// counts them. False with Error when the sockets of the session, or of a
// candidate while none was ended, could not be read (EACCES without rights).
bool EndServingConnections(const std::string& ProcRoot, const std::vector<uint32_t>& Members,
                           const std::vector<uint32_t>& Candidates, unsigned& Ended, int& Error);

} // namespace ts::xrdp
