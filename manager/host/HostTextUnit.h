#pragma once
// Small text helpers shared by the host units.

#include <QString>

// Removes leading and trailing blanks and control characters (everything up
// to and including the blank), as names typed or read from lists carry them.
QString TrimBlanks(const QString& sText);
