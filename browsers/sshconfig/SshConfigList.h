#pragma once
// The ssh configuration browser's list: every alias, with the address its
// HostName has now.

#include "AddressLookup.h"
#include "SshConfigReader.h"

#include <string>

namespace browser {

inline constexpr char kSshConfigSource[] = "SSH configuration";

// Reads the configuration, resolves the HostNames that are no address
// (within kLookupTime, all at once) and writes the rows.
std::string SshConfigList(const TSshConfigPlaces& Places, TFileSource& Files,
                          TAddressLookup& Lookup);

} // namespace browser
