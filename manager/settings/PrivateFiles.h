#pragma once

#include <string>

// Files of the settings folder are for root and the administrators' group
// only, never for other users.

// Creates the folder when missing: 0700, or 02770 owned by root and the
// administrators' group when the program runs as root and that group exists.
bool EnsurePrivateFolder(const std::string& sFolder);

// Creates the file with sContent when missing, with the folder's private mode
// (0660 in a group-shared folder, 0600 otherwise), before anyone opens it.
// An existing file of ours loses any access bits for other users.
bool EnsurePrivateFile(const std::string& sPath, const std::string& sFolder,
                       const std::string& sContent = std::string());

// Renames a damaged file (and its journal) aside under a name that says so;
// false when it is no longer the file with inode iInode.
bool MoveFileAside(const std::string& sPath, unsigned long long iDevice, unsigned long long iInode,
                   std::string& sAsidePath);
