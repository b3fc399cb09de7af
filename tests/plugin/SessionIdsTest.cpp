// The numbers of sessions without an audit id, both ways round.

#include "ts/SessionIds.h"

#include <gtest/gtest.h>

namespace ts {
namespace {

// Checks the mapping between logind's session names and 32-bit ids in both directions, and the
// separate id range for xrdp desktops. A plain number maps to itself up to 0xBFFFFFFF, and "c"
// names are added to 0xC0000000.
TEST(SessionIds, LogindNamesAndIdsBothWays)
{
    struct {
        const char* sName;
        std::optional<uint32_t> Id;
    } const cases[] = {
        {"1", 1u},
        {"4711", 4711u},
        {"3221225471", 0xBFFFFFFFu},
        {"c1", 0xC0000001u},
        {"c268435455", 0xCFFFFFFFu},
        // Not logind's spellings, or beyond the ranges.
        {"0", std::nullopt},
        {"c0", std::nullopt},
        {"07", std::nullopt},
        {"c07", std::nullopt},
        {"3221225472", std::nullopt},
        {"c268435456", std::nullopt},
        {"99999999999", std::nullopt},
        {"c", std::nullopt},
        {"", std::nullopt},
        {"x1", std::nullopt},
        {"C1", std::nullopt},
        {"1 ", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LogindSessionId(c.sName), c.Id) << c.sName;
        // Only accepted names can make the round trip back to the same spelling.
        if (c.Id) {
            EXPECT_EQ(LogindSessionName(*c.Id), c.sName);
        }
    }
    // Ids that no logind name maps to give an empty name.
    for (uint32_t id : {0u, 0xC0000000u, 0xD0000001u, 0xFFFFFFFFu})
        EXPECT_EQ(LogindSessionName(id), "") << id;
}

TEST(SessionIds, XrdpDesktopsHaveARangeOfTheirOwn)
{
    // The pid is added to 0xD0000000: 501 is 0x1F5.
    EXPECT_EQ(XrdpTreeSession(501), 0xD00001F5u);
    EXPECT_TRUE(IsXrdpTreeSession(XrdpTreeSession(1)));
    EXPECT_TRUE(IsXrdpTreeSession(XrdpTreeSession(kPidLimit - 1)));
    EXPECT_FALSE(IsXrdpTreeSession(0xD0000000u));
    // The limit itself is already outside, as is pid 0 above.
    EXPECT_FALSE(IsXrdpTreeSession(XrdpTreeSession(kPidLimit)));
    EXPECT_FALSE(IsXrdpTreeSession(0xC0000001u));
    EXPECT_FALSE(IsXrdpTreeSession(7));
}

} // namespace
} // namespace ts
