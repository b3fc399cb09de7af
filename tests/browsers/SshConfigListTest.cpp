// The ssh configuration browser's rows: aliases with the address of their
// HostName, asked of a stand-in resolver; and the system's resolver itself.

#include "SshConfigList.h"
#include "AddressLookup.h"
#include "Limits.h"
#include "TestFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace browser {
namespace {

using testing::UnorderedElementsAre;
using TClock = std::chrono::steady_clock;

// Answers from a fixed table, so that the rows do not depend on any name server, and records what
// it was asked and until when.
class TFakeLookup final : public TAddressLookup {
public:
    std::map<std::string, std::string> Resolve(const std::vector<std::string>& Names,
                                               TClock::time_point Deadline) override
    {
        // Each call replaces the record, so the tests see the names of the last call only, repeats
        // included.
        asked = Names;
        deadline = Deadline;
        std::map<std::string, std::string> found;
        // An unknown name is left out of the result, not given an empty address, just as the
        // system's lookup does.
        for (const std::string& sName : Names)
            if (auto known = addresses.find(sName); known != addresses.end())
                found.insert(*known);
        return found;
    }

    std::map<std::string, std::string> addresses;
    std::vector<std::string> asked;
    TClock::time_point deadline;
};

TEST(SshConfigList, ListsEveryAliasWithItsAddress)
{
    TTestFolder folder;
    ASSERT_TRUE(folder.Valid());
    // Each block is one way to an address: given directly, looked up through HostName, or looked
    // up by the alias itself. The host name with %p cannot be worked out, so "token" is listed
    // without an address and nothing is asked for it. "-option" and "bad,name" give no row; a
    // comma would split the field.
    folder.Write("home/.ssh/config", "Host numeric\n  HostName 192.0.2.1\n"
                                     "Host v6\n  HostName 2001:db8::1\n"
                                     "Host named twin\n  HostName srv.example.org\n"
                                     "Host plain\n"
                                     "Host nowhere\n  HostName gone.example.org\n"
                                     "Host token\n  HostName %p.example.org\n"
                                     "Host -option bad,name\n  HostName asked.never\n"
                                     "Host m\xC3\xBCller\n");
    TFakeLookup lookup;
    // gone.example.org is missing on purpose, so that "nowhere" shows what a failed lookup gives:
    // a row of two fields.
    lookup.addresses = {{"srv.example.org", "192.0.2.20"},
                        {"plain", "2001:db8::2"},
                        {"m\xC3\xBCller", "192.0.2.30"}};
    TSshConfigPlaces places;
    places.sUserFile = folder.Path("home/.ssh/config");
    places.sUserFolder = folder.Path("home/.ssh");

    const TClock::time_point before = TClock::now();
    // The rows keep the order of the configuration, whatever order the answers come in. "named"
    // and "twin" share one answer.
    EXPECT_EQ(SshConfigList(places, SystemFiles(), lookup),
              "SSH configuration,numeric,192.0.2.1\r\n"
              "SSH configuration,v6,2001:db8::1\r\n"
              "SSH configuration,named,192.0.2.20\r\n"
              "SSH configuration,twin,192.0.2.20\r\n"
              "SSH configuration,plain,2001:db8::2\r\n"
              "SSH configuration,nowhere\r\n"
              "SSH configuration,token\r\n"
              "SSH configuration,m\xC3\xBCller,192.0.2.30\r\n");
    // Each name once, addresses and unlisted aliases never.
    EXPECT_THAT(lookup.asked, UnorderedElementsAre("srv.example.org", "plain", "gone.example.org",
                                                   "m\xC3\xBCller"));
    // The deadline is counted from a moment within the call, so it must lie between the clock
    // before and the clock after, each plus kLookupTime.
    EXPECT_GE(lookup.deadline, before + kLookupTime);
    EXPECT_LE(lookup.deadline, TClock::now() + kLookupTime);
}

TEST(IsAddress, TellsAddressesFromNames)
{
    // The whole text must be an address, in the plain form only. Brackets, a zone such as "%eth0",
    // a trailing blank or a number above 255 make it a name.
    for (const char* sAddress : {"192.0.2.1", "::1", "2001:db8::7", "::ffff:192.0.2.1"})
        EXPECT_TRUE(IsAddress(sAddress)) << sAddress;
    for (const char* sName : {"", "srv", "192.0.2", "192.0.2.256", "[::1]", "fe80::1%eth0",
                              "192.0.2.1 ", "1.2.3.4.example"})
        EXPECT_FALSE(IsAddress(sName)) << sName;
}

TEST(SystemLookup, ResolvesNamesAndAddressesWithinTheDeadline)
{
    auto lookup = MakeSystemLookup();
    // Names under .invalid are reserved never to exist. The long deadline is only an upper bound
    // for a slow resolver.
    const auto found = lookup->Resolve({"localhost", "192.0.2.9", "name.invalid"},
                                       TClock::now() + std::chrono::seconds(20));
    ASSERT_EQ(found.count("localhost"), 1u);
    // Which of the two comes first depends on the machine's own settings.
    EXPECT_TRUE(found.at("localhost") == "127.0.0.1" || found.at("localhost") == "::1")
        << found.at("localhost");
    EXPECT_EQ(found.at("192.0.2.9"), "192.0.2.9");
    EXPECT_EQ(found.count("name.invalid"), 0u);
}

TEST(SystemLookup, APassedDeadlineGivesWhatIsDoneAndStillCleansUp)
{
    std::vector<std::string> names;
    // Asks for 20 more than the limit allows. They are numeric addresses, so no name server is
    // needed, and the remainder keeps the last number between 0 and 249.
    for (size_t i = 0; i < kMaxLookups + 20; ++i)
        names.push_back("192.0.2." + std::to_string(i % 250));
    // Many rounds: a resolver thread finishing just as the wait gives up is
    // a narrow window (it once crashed about one run in two hundred).
    for (int round = 0; round < 300; ++round) {
        auto lookup = MakeSystemLookup();
        // The deadline has passed by the time Resolve can look at it, so it gives up while its
        // threads may still be running.
        const auto found = lookup->Resolve(names, TClock::now());
        // How many lookups finish is a matter of timing, so any number from none up to the limit
        // is right.
        EXPECT_LE(found.size(), kMaxLookups);
        // The destructor waits for what still runs: no lookup writes into
        // freed memory (AddressSanitizer) and none is left behind
        // (LeakSanitizer).
        lookup.reset();
    }
}

} // namespace
} // namespace browser
