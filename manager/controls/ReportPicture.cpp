/*
 * Takes a stat stamp of the path first, then returns the cached image if the stamps match or
 * decodes the file again. A failed decode is cached as a null image too, so a broken file is not
 * decoded anew until its stamp changes.
 */
#include "ReportPicture.h"

#include <QFile>
#include <QHash>

#include <sys/stat.h>

namespace {

struct TFileStamp {
    dev_t iDevice = 0;
    ino_t iInode = 0;
    off_t iSize = 0;
    long long iModifiedNs = 0;
    friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

struct TCachedPicture {
    TFileStamp oStamp;
    QImage oImage; // null: the file did not decode
};

QHash<QString, TCachedPicture>& PictureCache()
{
    static QHash<QString, TCachedPicture> oCache;
    return oCache;
}

bool StampOf(const QString& sPath, TFileStamp& oStamp)
{
    // stat follows symbolic links, so a link is stamped by the file it points to.
    struct stat st {};
    if (::stat(QFile::encodeName(sPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    oStamp.iDevice = st.st_dev;
    oStamp.iInode = st.st_ino;
    oStamp.iSize = st.st_size;
    oStamp.iModifiedNs =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

QImage DecodeWithKeyColour(const QString& sPath)
{
    QImage oImage;
    if (!oImage.load(sPath, "PNG") || oImage.isNull())
        return QImage();
    oImage = oImage.convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, because the first step already clears this pixel. The comparison
    // includes alpha.
    const QRgb iKey = oImage.pixel(0, 0);
    for (int y = 0; y < oImage.height(); ++y) {
        auto* pLine = reinterpret_cast<QRgb*>(oImage.scanLine(y));
        for (int x = 0; x < oImage.width(); ++x)
            if (pLine[x] == iKey)
                pLine[x] = 0;
    }
    return oImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage LoadCardPicture(const QString& sPath)
{
    if (sPath.isEmpty())
        return QImage();
    TFileStamp oStamp;
    if (!StampOf(sPath, oStamp)) {
        PictureCache().remove(sPath);
        return QImage();
    }
    auto& oCache = PictureCache();
    auto it = oCache.find(sPath);
    if (it != oCache.end() && it->oStamp == oStamp)
        return it->oImage;
    // The stamp is older than the decode: if the file changes in between, the next call sees a
    // different stamp and reads it again.
    TCachedPicture oEntry{oStamp, DecodeWithKeyColour(sPath)};
    oCache.insert(sPath, oEntry);
    return oEntry.oImage;
}
