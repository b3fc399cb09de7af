#pragma once
// Reads OpenSSH known-hosts files for the computers they name.

#include "FileSource.h"
#include "LineReader.h"
#include "RowWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace browser {

// ~/.ssh/known_hosts and known_hosts2 of Home (none with an empty Home),
// then ssh_known_hosts and ssh_known_hosts2 of SystemFolder: ssh's defaults.
std::vector<std::string> DefaultKnownHostsFiles(const std::string& Home,
                                                const std::string& SystemFolder = "/etc/ssh");

struct TKnownHostsCount {
    size_t iHashed = 0; // names stored hashed, which cannot be listed
};

// One line: each name of its list becomes a row; "[host]:port" becomes
// "ssh://host:port". A host name takes the first address of its line as IP;
// an address is listed itself only on a line that names no host. Comments,
// marker lines (@revoked, @cert-authority), patterns and lines without a key
// give nothing; hashed names are counted.
void ReadKnownHostsLine(std::string_view Line, TRowWriter& Rows, TKnownHostsCount& Count);

// Every line of every file, within Budget.
void ReadKnownHosts(const std::vector<std::string>& Paths, TFileSource& Files, TReadBudget& Budget,
                    TRowWriter& Rows, TKnownHostsCount& Count);

} // namespace browser
