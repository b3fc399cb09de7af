#pragma once
// Reads the ssh client configuration the way ssh follows it, for the names
// an administrator gave to computers: the Host aliases, and for each the
// HostName ssh would connect to.

#include "FileSource.h"
#include "LineReader.h"

#include <string>
#include <string_view>
#include <vector>

namespace browser {

struct TSshConfigPlaces {
    std::string sHome;         // "~" in Include paths
    std::string sUserFile;     // read first
    std::string sUserFolder;   // relative Includes of the user's files
    std::string sSystemFile;   // read second
    std::string sSystemFolder; // relative Includes of the system's files
};

// ~/.ssh/config of Home and /etc/ssh/ssh_config; with an empty Home, the
// system's file only.
TSshConfigPlaces DefaultSshConfigPlaces(const std::string& Home);

struct TSshHost {
    std::string sAlias;
    // What ssh connects to for the alias: the first HostName of a block that
    // applies to it, %h and %% expanded, else the alias; empty when it holds
    // a token that only ssh can expand.
    std::string sHostName;
};

// The aliases of every Host line, in the order they appear, each once.
// Patterns ("*", "?", "!") and Match blocks name no computer and are
// skipped; Includes are followed to ssh's depth; Budget bounds the reading,
// and it ends at the Host or Match line beyond kMaxConfigBlocks.
std::vector<TSshHost> ReadSshConfig(const TSshConfigPlaces& Places, TFileSource& Files,
                                    TReadBudget& Budget);

// Splits one line as ssh does: the keyword (lower case; "=" may follow it)
// and its arguments (quotes, backslash escapes, "#" starting a comment);
// false for a blank or comment line or unbalanced quotes.
bool SplitConfigLine(std::string_view Line, std::string& Keyword, std::vector<std::string>& Args);

// ssh's host pattern: "*" any run of characters, "?" one. Each compared
// character costs a step of iSteps; false, without a match, when they run out.
bool MatchPattern(std::string_view Text, std::string_view Pattern, size_t& iSteps);

} // namespace browser
