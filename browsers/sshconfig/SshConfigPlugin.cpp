// The ssh configuration browser: the Host aliases of the real user's
// ~/.ssh/config and of /etc/ssh/ssh_config.

#include "BrowserPlugin.h"
#include "PasswdHome.h"
#include "SshConfigList.h"

namespace browser {

namespace {

class TSshConfigBrowser final : public TBrowser {
public:
    std::string List() override
    {
        return SshConfigList(DefaultSshConfigPlaces(PasswdHome()), SystemFiles(), *poLookup);
    }

private:
    // Outlives List: its destructor waits for lookups that are still running.
    std::unique_ptr<TAddressLookup> poLookup = MakeSystemLookup();
};

} // namespace

const char* const kBrowserName = kSshConfigSource;

std::unique_ptr<TBrowser> MakeBrowser() { return std::make_unique<TSshConfigBrowser>(); }

} // namespace browser
