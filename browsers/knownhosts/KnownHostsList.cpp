/*
 * Runs one known-hosts search with a single budget and row set for all paths, then writes the
 * rows.
 */
#include "KnownHostsList.h"

#include "KnownHostsReader.h"

namespace browser {

std::string KnownHostsSource(size_t iHashed)
{
    if (iHashed == 0)
        return kKnownHostsSource;
    // No comma: SOURCE is a field of the row.
    return std::string(kKnownHostsSource) + " (" + std::to_string(iHashed) +
           (iHashed == 1 ? " hashed entry" : " hashed entries") + " not shown)";
}

std::string KnownHostsList(const std::vector<std::string>& Paths, TFileSource& Files)
{
    TReadBudget budget;
    TRowWriter rows;
    TKnownHostsCount count;
    ReadKnownHosts(Paths, Files, budget, rows, count);
    // Must follow the reading: the SOURCE of every row carries the final count of hashed names.
    return rows.Text(KnownHostsSource(count.iHashed));
}

} // namespace browser
