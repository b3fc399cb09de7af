#pragma once

#include <QString>

// Folder of the running program's file (/proc/self/exe, symlinks resolved),
// without a trailing slash; empty when it cannot be found. Plug-ins and
// pictures are found below it.
QString ProgramFolder();

// Where the computer-browser plug-ins are looked for: Plugins/Core below the
// program's folder, or the folder a test chose.
QString ComputerBrowserPluginFolder();
// Tests point the browsing screen at plug-ins of their own; empty restores
// the program's own folder.
void SetComputerBrowserPluginFolder(const QString& sFolder);
