#pragma once
// What each browser plug-in provides to the exports they share
// (BrowserExports.cpp): its name and one search object per handle.

#include <memory>
#include <string>

namespace browser {

class TBrowser {
public:
    virtual ~TBrowser() = default;
    // The list text: rows "SOURCE,COMPUTER,IP" ended by CR LF. May block,
    // within the bounds of Limits.h.
    virtual std::string List() = 0;
};

// Defined once by each plug-in.
std::unique_ptr<TBrowser> MakeBrowser();
extern const char* const kBrowserName;

} // namespace browser
