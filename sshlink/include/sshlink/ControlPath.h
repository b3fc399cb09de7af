#pragma once
// Where the OpenSSH master connections of this user live: one control socket
// per computer, named by a hash of the computer name, in a private folder.
// The manager (which opens the masters) and the plug-in (which rides on them)
// both find a socket from the computer name alone.

#include <string>
#include <string_view>

namespace sshlink {

// $XDG_RUNTIME_DIR/tessaline when that is short enough for socket paths,
// else /tmp/tessaline-UID.
std::string ControlDirectory();

// Checks Dir: ours, a real folder (no symlink), no group or other bits. With
// Create, a missing folder is made with mode 0700 first. False with an
// errno-style Error otherwise: ENOENT when missing and not created, EPERM
// when it is not safe to use.
bool CheckControlDirectory(const std::string& Dir, bool Create, int& Error);

// The control socket for Computer (UTF-8) inside Dir.
std::string ControlSocketPath(const std::string& Dir, std::string_view Computer);

// The hex digest that names a computer's socket (SHA-256, first 128 bits).
std::string ComputerHash(std::string_view Computer);

} // namespace sshlink
