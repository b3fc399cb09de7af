/*
 * Turns the parsed hosts into rows in two passes: the first gathers the names that need a lookup,
 * so one Resolve call serves them under one deadline, and the second hands each host to the row
 * writer.
 */
#include "SshConfigList.h"

#include "CleanText.h"
#include "RowWriter.h"

#include <unordered_set>

namespace browser {

std::string SshConfigList(const TSshConfigPlaces& Places, TFileSource& Files,
                          TAddressLookup& Lookup)
{
    TReadBudget budget;
    const std::vector<TSshHost> hosts = ReadSshConfig(Places, Files, budget);

    std::vector<std::string> names;
    std::unordered_set<std::string> asked;
    for (const TSshHost& host : hosts)
        if (IsDestination(host.sAlias) && !host.sHostName.empty() && !IsAddress(host.sHostName) &&
            asked.insert(host.sHostName).second)
            names.push_back(host.sHostName);
    const auto addresses = Lookup.Resolve(names, std::chrono::steady_clock::now() + kLookupTime);

    TRowWriter rows;
    for (const TSshHost& host : hosts) {
        // Stays empty when the HostName is empty or got no address; the alias is added all the
        // same.
        std::string sIp;
        if (IsAddress(host.sHostName))
            sIp = host.sHostName;
        else if (auto found = addresses.find(host.sHostName); found != addresses.end())
            sIp = found->second;
        rows.Add(host.sAlias, sIp);
    }
    return rows.Text(kSshConfigSource);
}

} // namespace browser
