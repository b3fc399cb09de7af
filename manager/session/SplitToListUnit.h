#pragma once
#include <QString>
#include <QStringList>

#include "HostTextUnit.h"

// Splits Text at every Separator into trimmed pieces appended to List. A piece
// before a separator is appended even when empty; the piece after the last
// separator only when it is not empty. List is not emptied first.
void SplitToList(const QString& Text, QChar Separator, QStringList& List);
