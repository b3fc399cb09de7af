/*
 * Collects characters in one pass and cuts at separators: "a,,b," split at commas appends "a", ""
 * and "b".
 */
#include "session/SplitToListUnit.h"

void SplitToList(const QString& Text, QChar Separator, QStringList& List)
{
    QString sPiece;
    for (QChar c : Text) {
        if (c == Separator) {
            List.append(TrimBlanks(sPiece));
            sPiece.clear();
        } else {
            sPiece.append(c);
        }
    }
    const QString sLast = TrimBlanks(sPiece);
    if (!sLast.isEmpty())
        List.append(sLast);
}
