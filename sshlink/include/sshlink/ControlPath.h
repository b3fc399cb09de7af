#pragma once
// Where the OpenSSH master connections of this user live: one control socket
// per computer and remote account, named by a hash of both, in a private
// folder. The manager (which opens the masters) and the plug-in (which rides
// on them) both find a socket from the computer name and the account alone,
// so a master of one account never serves a call for another. Never a
// predictable name in shared /tmp: anybody could take that first.

#include <string>
#include <string_view>

namespace sshlink {

// $XDG_RUNTIME_DIR/tessaline when that runtime folder is ours (owned by the
// effective uid, a real folder, no group or other bits) and leaves room for
// socket names, else ~/.cache/tessaline under the home that the account
// database gives the effective uid. Empty when there is no such home.
std::string ControlDirectory();

// The same choice for a runtime folder (null: none) and a home folder.
std::string ChooseControlDirectory(const char* RuntimeDir, const std::string& Home);

// Checks Dir before a socket in it is used: opened without following a
// symlink, a folder of the effective uid without group or other bits. With
// Create, the folder and its parent are made with mode 0700 where missing
// (never the home above them). False
// with an errno-style Error otherwise: ENOENT when missing (or Dir is empty)
// and not created, ENAMETOOLONG when a socket path in it would be too long,
// EPERM when it is not safe to use. An unusable folder means no master.
bool CheckControlDirectory(const std::string& Dir, bool Create, int& Error);

// The control socket for Computer (UTF-8) and the remote account User (as
// ssh's -l gets it; empty: ssh's own choice, the user's keys) inside Dir.
std::string ControlSocketPath(const std::string& Dir, std::string_view Computer,
                              std::string_view User);

// The name of a master's socket: the first 128 bits of the SHA-256 digest of
// the computer, a NUL (which neither name can hold) and the user, as 22
// characters of URL-safe base64, short so that a deep home folder still
// leaves room in a socket path.
std::string MasterHash(std::string_view Computer, std::string_view User);

} // namespace sshlink
