#include "RowWriter.h"

#include "CleanText.h"
#include "Limits.h"
#include "browser/ComputerBrowser.h"

namespace browser {

bool TRowWriter::Full() const { return poRows.size() >= kMaxRows; }

bool TRowWriter::Add(std::string_view Computer, std::string_view Ip)
{
    if (!IsDestination(Computer))
        return false;
    std::string sIp = CleanText(Ip, kMaxFieldBytes);
    auto found = poIndex.find(std::string(Computer));
    if (found != poIndex.end()) {
        TRow& row = poRows[found->second];
        if (row.sIp.empty())
            row.sIp = std::move(sIp);
        return true;
    }
    if (Full())
        return false;
    poIndex.emplace(std::string(Computer), poRows.size());
    poRows.push_back({std::string(Computer), std::move(sIp)});
    return true;
}

std::string TRowWriter::Text(std::string_view Source) const
{
    const std::string sSource = CleanText(Source, kMaxFieldBytes);
    std::string sText;
    for (const TRow& row : poRows) {
        sText += sSource;
        sText += ',';
        sText += row.sComputer;
        sText += ',';
        sText += row.sIp;
        sText += COMPUTER_BROWSER_LINE_END;
    }
    return sText;
}

} // namespace browser
