#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

#include "UniqueFd.h"

// Files that someone else may have planted, and files of the running user.

// What a file must be before it is read.
struct TFileRule {
    bool bRootMayOwn = false; // besides the running user
    mode_t iForbiddenBits = 0002;
    std::size_t iMaxSize = 64 * 1024;
};

enum class TReadResult { Read, Missing, Refused };

// Reads sName in the folder iDirFd (AT_FDCWD for a path) without following a
// link and without blocking on a FIFO or a device. Refused: anything but a
// regular file that Rule allows, or one that cannot be read.
TReadResult ReadCheckedFile(int iDirFd, const std::string& sName, const TFileRule& Rule,
                            std::string& sText);

// Opens a folder of the running user, creating it (0700, with any missing
// folders above it) when bCreate is set. Refuses a link and a folder of
// another user, and takes access away from everyone else. Closed on failure.
TUniqueFd OpenOwnFolder(const std::string& sPath, bool bCreate);

// Writes all of sContent, going on after interruptions.
bool WriteAll(int iFd, const std::string& sContent);

// Replaces sName in the folder at once or not at all: the content goes to a
// new 0600 file that is synced and then renamed over the old one.
bool ReplaceOwnFile(int iDirFd, const std::string& sName, const std::string& sContent);
