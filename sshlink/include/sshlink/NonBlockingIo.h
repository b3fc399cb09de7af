#pragma once
// Reading the output of a process or a master without blocking.

#include <string>

namespace sshlink {

void SetNonBlocking(int Fd);

// Appends what Fd has now. False once the channel is done (end of file or
// an error); true when data came or none is there yet.
bool ReadSome(int Fd, std::string& Into);

} // namespace sshlink
