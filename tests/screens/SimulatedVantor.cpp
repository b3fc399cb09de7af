// Vantor.so's five functions over a simulated server instead of the real
// providers: the screens run a run of commands against it as against a real
// one. SimulatedVantorListings tells how many listings the server made.
#include "SimulatedServer.h"

namespace {
// Every process runs in session 2 of alice, ids from 1001 on.
constexpr uint32_t kProcesses = 40;

vantor::test::TSimProvider& Provider()
{
    static vantor::test::TSimProvider oProvider;
    static const bool bFilled = [] {
        oProvider.State.Sessions = {{0, u"", false}, {2, u"alice", false}};
        for (uint32_t i = 1; i <= kProcesses; ++i)
            oProvider.State.Processes.push_back({2, 1000 + i, u"job"});
        return true;
    }();
    (void)bFilled;
    return oProvider;
}
} // namespace

namespace ts {
TProvider& DefaultProvider() { return Provider(); }
} // namespace ts

extern "C" __attribute__((visibility("default"))) int SimulatedVantorListings()
{
    return Provider().State.iProcessEnumerations;
}
