#pragma once
// Resolves host names to addresses, all at once and within a deadline, so
// that a dead resolver cannot hold up a search.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace browser {

// True when Text is an IPv4 or IPv6 address as written (no name lookup).
bool IsAddress(std::string_view Text);

// The resolver's side, so that tests can stand in for it.
class TAddressLookup {
public:
    virtual ~TAddressLookup() = default;
    // Looks up every name (at most kMaxLookups of them) until Deadline; the
    // first address of each name that resolved in time, as text.
    virtual std::map<std::string, std::string>
    Resolve(const std::vector<std::string>& Names,
            std::chrono::steady_clock::time_point Deadline) = 0;
};

// The system's resolver (getaddrinfo_a). Lookups still running at the
// deadline go on in the C library's threads; the destructor waits for them
// (up to kLookupDrainTime), since they write into this object's memory.
std::unique_ptr<TAddressLookup> MakeSystemLookup();

} // namespace browser
