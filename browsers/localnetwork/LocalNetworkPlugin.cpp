// The local-network browser: ssh servers that advertise themselves by DNS-SD.

#include "BrowserPlugin.h"
#include "Limits.h"
#include "LocalNetworkList.h"

namespace browser {

namespace {

class TLocalNetworkBrowser final : public TBrowser {
public:
    std::string List() override { return LocalNetworkList(kBrowseTime); }
};

} // namespace

const char* const kBrowserName = kLocalNetworkSource;

std::unique_ptr<TBrowser> MakeBrowser() { return std::make_unique<TLocalNetworkBrowser>(); }

} // namespace browser
