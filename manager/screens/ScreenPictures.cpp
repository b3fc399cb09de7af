/*
 * Cuts strips of pictures built into the program into lists of square images, and builds paths
 * from the program's folder.
 */
#include "ScreenPictures.h"

#include "ImageListUnit.h"
#include "ProgramFolderUnit.h"

#include <QPixmap>

namespace {
std::unique_ptr<TImageList> LoadStrip(const QString& sPath, int iSize)
{
    auto list = std::make_unique<TImageList>(iSize, iSize);
    const QPixmap strip(sPath);
    // A remainder narrower than iSize is dropped. A strip that did not load has width 0 and leaves
    // the list empty.
    for (int x = 0; x + iSize <= strip.width(); x += iSize)
        list->Add(strip.copy(x, 0, iSize, iSize));
    return list;
}
} // namespace

std::unique_ptr<TImageList> LoadReportGlyphs()
{
    return LoadStrip(QStringLiteral(":/pictures/glyphs.png"), 16);
}

std::unique_ptr<TImageList> LoadBusyFrames()
{
    return LoadStrip(QStringLiteral(":/pictures/busy.png"), 24);
}

QString ProgramPath(const QString& sRelative) { return ProgramFolder() + sRelative; }
