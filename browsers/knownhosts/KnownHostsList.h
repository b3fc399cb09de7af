#pragma once
// The known-hosts browser's list.

#include "FileSource.h"

#include <string>
#include <vector>

namespace browser {

inline constexpr char kKnownHostsSource[] = "Known hosts";

// "Known hosts", or "Known hosts (N hashed entries not shown)" when hashed
// names were skipped.
std::string KnownHostsSource(size_t iHashed);

// The rows of the known-hosts files at Paths, under KnownHostsSource.
std::string KnownHostsList(const std::vector<std::string>& Paths, TFileSource& Files);

} // namespace browser
