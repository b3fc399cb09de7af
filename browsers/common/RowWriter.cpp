#include "RowWriter.h"

#include "CleanText.h"
#include "Limits.h"
#include "browser/ComputerBrowser.h"

namespace browser {

bool TRowWriter::Full() const { return poRows.size() >= kMaxRows; }

namespace {

// The report reads a value that begins with a double quote as quoted: it
// would run on over commas and line ends. Such a COMPUTER is not listed,
// other texts lose the quotes in front.
const char kQuote = '"';

std::string Field(std::string_view Text)
{
    std::string sField = CleanText(Text, kMaxFieldBytes);
    sField.erase(0, sField.find_first_not_of(kQuote));
    return sField;
}

} // namespace

bool TRowWriter::Add(std::string_view Computer, std::string_view Ip)
{
    if (!IsDestination(Computer) || Computer.front() == kQuote)
        return false;
    std::string sIp = Field(Ip);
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
    const std::string sSource = Field(Source);
    std::string sText;
    for (const TRow& row : poRows) {
        sText += sSource;
        sText += ',';
        sText += row.sComputer;
        // Without an address the row ends after COMPUTER: the report reads a
        // line that ends with a comma as going on in the next line.
        if (!row.sIp.empty()) {
            sText += ',';
            sText += row.sIp;
        }
        sText += COMPUTER_BROWSER_LINE_END;
    }
    return sText;
}

} // namespace browser
