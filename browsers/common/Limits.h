#pragma once
// The bounds of one run of a browser plug-in. What a configuration file, a
// known-hosts file or a peer on the network gives may be huge or hostile;
// beyond these the plug-in stops reading and lists what it has.

#include <chrono>
#include <cstddef>

namespace browser {

inline constexpr size_t kMaxFileBytes = 8u << 20;   // read of one file
inline constexpr size_t kMaxTotalBytes = 32u << 20; // all files of one run
inline constexpr size_t kMaxFiles = 256;            // files opened in one run, Includes too
inline constexpr size_t kMaxLineBytes = 16u << 10;  // a longer line is skipped whole
inline constexpr size_t kMaxGlobEntries = 65536;    // folder entries Include patterns read
inline constexpr int kMaxIncludeDepth = 16;         // as ssh's own
inline constexpr size_t kMaxConfigBlocks = 65536;   // Host and Match blocks of one run
inline constexpr size_t kMaxRows = 4096;            // rows of one plug-in
inline constexpr size_t kMaxComputerBytes = 255;    // a longer COMPUTER is not listed
inline constexpr size_t kMaxFieldBytes = 255;       // SOURCE and IP are cut there
inline constexpr size_t kMaxLookups = 256;          // names resolved in one run

// How long a plug-in may wait for names to resolve or peers to answer.
inline constexpr std::chrono::milliseconds kLookupTime{2000};
inline constexpr std::chrono::milliseconds kBrowseTime{2000};
// How long freeing a plug-in waits for lookups the resolver still runs.
inline constexpr std::chrono::seconds kLookupDrainTime{60};

} // namespace browser
