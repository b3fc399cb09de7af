#pragma once

#include <QString>

// Folder of the running program's file (/proc/self/exe, symlinks resolved),
// without a trailing slash. Plug-ins and pictures are found below it.
QString ProgramFolder();
