// The known-hosts browser: the computers the real user's ssh and the system
// have keys for.

#include "BrowserPlugin.h"
#include "KnownHostsList.h"
#include "KnownHostsReader.h"
#include "PasswdHome.h"

namespace browser {

namespace {

class TKnownHostsBrowser final : public TBrowser {
public:
    std::string List() override
    {
        return KnownHostsList(DefaultKnownHostsFiles(PasswdHome()), SystemFiles());
    }
};

} // namespace

const char* const kBrowserName = kKnownHostsSource;

std::unique_ptr<TBrowser> MakeBrowser() { return std::make_unique<TKnownHostsBrowser>(); }

} // namespace browser
