/*
 * Splits text into lines and charges each file to the budget of the run.
 */
#include "LineReader.h"

namespace browser {

void ForEachLine(std::string_view Text, bool bCut, const TLineHandler& Handler)
{
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find('\n', start);
        if (end == std::string_view::npos) {
            if (bCut)
                return;
            end = Text.size();
        }
        std::string_view line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The CR is already gone here, so it does not count towards the length.
        if (line.size() <= kMaxLineBytes)
            Handler(line);
        start = end + 1;
    }
}

bool ReadLines(TFileSource& Files, const std::string& Path, TReadBudget& Budget,
               const TLineHandler& Handler)
{
    if (Budget.iFilesLeft == 0 || Budget.iBytesLeft == 0)
        return false;
    // Taken before the open, so a missing file costs a slot too.
    --Budget.iFilesLeft;
    const size_t iCap = std::min(kMaxFileBytes, Budget.iBytesLeft);
    std::string sText;
    if (!Files.Read(Path, iCap, sText))
        return false;
    Budget.iBytesLeft -= std::min(sText.size(), Budget.iBytesLeft);
    // The budget is settled before the handler runs, so a handler that reads more files sees what
    // is left. A file of exactly iCap bytes counts as cut, since nothing shows whether more
    // followed.
    ForEachLine(sText, sText.size() >= iCap, Handler);
    return true;
}

} // namespace browser
