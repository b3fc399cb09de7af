#include "LibraryUnit.h"

#include <QFile>
#include <dlfcn.h>

TLibraryHandle LoadLibraryFile(const QString& sPath)
{
    if (sPath.isEmpty())
        return nullptr;
    // A bare file name would make dlopen search the system's library path
    // instead of the folder the plug-in was found in.
    QString sFile = sPath.contains(u'/') ? sPath : QStringLiteral("./") + sPath;
    return dlopen(QFile::encodeName(sFile).constData(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(TLibraryHandle hLibrary, const char* sName)
{
    return hLibrary ? dlsym(hLibrary, sName) : nullptr;
}

void FreeLibraryHandle(TLibraryHandle hLibrary)
{
    if (hLibrary)
        dlclose(hLibrary);
}
