#pragma once
// Reads text files line by line within the bounds of one run.

#include "FileSource.h"
#include "Limits.h"

#include <functional>
#include <string>
#include <string_view>

namespace browser {

// What one run may still read; shared by every file it opens.
struct TReadBudget {
    size_t iBytesLeft = kMaxTotalBytes;
    size_t iFilesLeft = kMaxFiles;
    size_t iGlobEntriesLeft = kMaxGlobEntries;
};

using TLineHandler = std::function<void(std::string_view Line)>;

// Calls Handler for each line of Text, without its LF or CR LF. A line
// longer than kMaxLineBytes is skipped whole. When bCut, Text was cut at a
// read limit, so its last unended line is incomplete and skipped too.
void ForEachLine(std::string_view Text, bool bCut, const TLineHandler& Handler);

// Reads the file at Path within Budget and hands its lines to Handler;
// false when the file cannot be read or the budget is spent.
bool ReadLines(TFileSource& Files, const std::string& Path, TReadBudget& Budget,
               const TLineHandler& Handler);

} // namespace browser
