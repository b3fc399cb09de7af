#pragma once
// Pictures of the report's cards, decoded once per file version.

#include <QImage>
#include <QString>

// The PNG picture at sPath, with the colour of its top-left pixel made
// transparent; a null image when there is no such file or it does not decode.
// Decoded pictures are kept by path and read again when the file changes
// (modification time, size or inode), so the cost of a paint is one stat per
// entry. User-interface thread only.
QImage LoadCardPicture(const QString& sPath);
