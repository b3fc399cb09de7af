#pragma once
// Reading a process's environment (/proc/PID/environ), bounded.

#include <cstddef>
#include <string>
#include <string_view>

namespace ts::proc {

// The environment of the process in DirFd, at most kMaxEnvironmentBytes
// (DesktopPlace.h); an entry cut off at that limit is left out. False with
// Error when it cannot be read (EACCES: another user's process).
bool ReadEnvironment(int DirFd, std::string& Environment, int& Error);

// The same read of the file Path below AtFd ("environ" below a process's
// folder, or "PID/environ" below the procfs) into Buffer (of
// kMaxEnvironmentBytes), which a caller reading many keeps: Environment
// views it.
bool ReadEnvironment(int AtFd, const char* Path, char* Buffer, std::string_view& Environment,
                     int& Error);

} // namespace ts::proc
