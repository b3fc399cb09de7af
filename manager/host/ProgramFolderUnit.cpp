#include "ProgramFolderUnit.h"

#include <QFileInfo>

QString ProgramFolder()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}
