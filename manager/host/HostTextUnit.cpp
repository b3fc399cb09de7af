/*
 * Two indexes close in from the ends, so text of blanks alone gives an empty string.
 */
#include "HostTextUnit.h"

QString TrimBlanks(const QString& sText)
{
    qsizetype iFirst = 0;
    qsizetype iLast = sText.size();
    while (iFirst < iLast && sText.at(iFirst).unicode() <= u' ')
        ++iFirst;
    while (iLast > iFirst && sText.at(iLast - 1).unicode() <= u' ')
        --iLast;
    return sText.mid(iFirst, iLast - iFirst);
}
