#include "ProgramFolderUnit.h"

#include <QFileInfo>

namespace {
const QString kSelfExe = QStringLiteral("/proc/self/exe");
const QString kComputerBrowserFolder = QStringLiteral("/Plugins/Core");
// Set and read on the user-interface thread only.
QString sChosenBrowserFolder;
} // namespace

QString ProgramFolder()
{
    const QString sProgram = QFileInfo(kSelfExe).canonicalFilePath();
    // Never fall back to the current directory: plug-ins are loaded from here.
    return sProgram.isEmpty() ? QString() : QFileInfo(sProgram).absolutePath();
}

QString ComputerBrowserPluginFolder()
{
    return sChosenBrowserFolder.isEmpty() ? ProgramFolder() + kComputerBrowserFolder
                                          : sChosenBrowserFolder;
}

void SetComputerBrowserPluginFolder(const QString& sFolder) { sChosenBrowserFolder = sFolder; }
