// The local-network browser where no avahi-daemon runs: nothing, at once.
// (It is tested with a real avahi-daemon in the lab: BrowsersLabTest.)

#include "Limits.h"
#include "LocalNetworkList.h"
#include "PrivateBus.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace browser {
namespace {

using TClock = std::chrono::steady_clock;

// Sets the system bus's address for one test.
class TSystemBus {
public:
    explicit TSystemBus(const std::string& Address)
    {
        if (const char* old = std::getenv(kVariable))
            sOld = old, bHadOld = true;
        ::setenv(kVariable, Address.c_str(), 1);
    }
    ~TSystemBus()
    {
        if (bHadOld)
            ::setenv(kVariable, sOld.c_str(), 1);
        else
            ::unsetenv(kVariable);
    }

private:
    static constexpr const char* kVariable = "DBUS_SYSTEM_BUS_ADDRESS";
    std::string sOld;
    bool bHadOld = false;
};

// Well under the browse time; a contract, not a benchmark.
constexpr auto kAtOnce = std::chrono::seconds(1);

TEST(LocalNetwork, WithoutASystemBusListsNothingAtOnce)
{
    TSystemBus bus("unix:path=/nonexistent/tessaline/bus");
    const auto start = TClock::now();
    EXPECT_EQ(LocalNetworkList(kBrowseTime), "");
    EXPECT_LT(TClock::now() - start, kAtOnce);
}

TEST(LocalNetwork, WithoutAvahiOnTheBusListsNothingAtOnce)
{
    TPrivateBus daemon;
    if (!daemon.Running())
        GTEST_SKIP() << "dbus-daemon is not installed";
    TSystemBus bus(daemon.Address());
    const auto start = TClock::now();
    EXPECT_EQ(LocalNetworkList(kBrowseTime), "");
    EXPECT_LT(TClock::now() - start, kAtOnce);
}

} // namespace
} // namespace browser
