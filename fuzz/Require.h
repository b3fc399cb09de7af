#pragma once
// An invariant of a fuzz target: where it does not hold, the target says
// which and aborts, and libFuzzer keeps the input as a finding.

#include <cstdio>
#include <cstdlib>

inline void Require(bool bHolds, const char* sWhat)
{
    if (bHolds)
        return;
    std::fprintf(stderr, "invariant broken: %s\n", sWhat);
    std::abort();
}
