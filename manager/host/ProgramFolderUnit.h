#pragma once

#include <QString>

// Folder of the running program's file (/proc/self/exe, symlinks resolved),
// without a trailing slash; empty when it cannot be found. Plug-ins and
// pictures are found below it.
QString ProgramFolder();

// Where the computer-browser plug-ins are looked for.
QString ComputerBrowserPluginFolder();
