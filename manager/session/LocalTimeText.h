#pragma once
#include <QString>

// The current local date and time as text, in the user's short date and long
// time formats.
QString LocalTimeText();
