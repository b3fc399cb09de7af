#pragma once
// Presents the user's credentials to a computer before the plug-in's calls
// reach it. RemoteName has the form \\computer\ipc$. Both return 0 on
// success, an errno-style code otherwise.

#include <QString>

int NetConnect(const QString& LocalName, const QString& RemoteName, const QString& UserName,
               const QString& Password);
int NetDisconnect(const QString& RemoteName);
