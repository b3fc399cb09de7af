/*
 * Parses ssh client configuration into blocks and aliases, then works out a HostName for each
 * alias. ReadSshConfig feeds the user's file and then the system's through one TConfigParser,
 * whose ParseLine opens blocks, records HostNames and goes back into ParseFile for Includes. Hosts
 * must run after both files are read, since a pattern block near the end can still give an early
 * alias its HostName. Among the blocks that apply and have a HostName, the lowest index wins.
 */
#include "SshConfigReader.h"

#include "Limits.h"

#include <unordered_map>
#include <unordered_set>

namespace browser {

namespace {

// Patterns kept for the HostName search, and the comparisons it may make;
// beyond them an alias keeps the HostName of the blocks already weighed.
constexpr size_t kMaxPatterns = 65536;
// A longer name can still become an alias, but its block does not keep it as a pattern.
constexpr size_t kMaxPatternBytes = 1024;
constexpr size_t kMaxMatchSteps = 20'000'000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsWildcard(std::string_view Pattern)
{
    return Pattern.find_first_of("*?") != std::string_view::npos;
}

// One Host or Match block, or the lines before the first (which apply to
// every host).
struct TBlock {
    struct TPattern {
        bool bNegated = false;
        std::string sText;
    };
    std::vector<TPattern> poPatterns;
    bool bAll = false;   // before any Host line
    bool bMatch = false; // a Match block: its conditions are ssh's to weigh
    bool bHasHostName = false;
    std::string sHostName;

    // True when the patterns are all plain names, which Hosts can look up by key. A Host line
    // without arguments counts as literal too, and is then indexed under no name.
    bool Literal() const
    {
        for (const TPattern& pattern : poPatterns)
            if (pattern.bNegated || IsWildcard(pattern.sText))
                return false;
        return !bAll;
    }

    // A negated match rules the block out whatever else matched, so the loop cannot stop at the
    // first positive one. With "Host *.lan !db.lan", web.lan applies, while db.lan matches the
    // first pattern and is then rejected by the second.
    bool Applies(std::string_view Alias, size_t& iSteps) const
    {
        if (bAll)
            return true;
        bool bMatched = false;
        for (const TPattern& pattern : poPatterns)
            if (MatchPattern(Alias, pattern.sText, iSteps)) {
                if (pattern.bNegated)
                    return false;
                bMatched = true;
            }
        return bMatched;
    }
};

class TConfigParser {
public:
    TConfigParser(const TSshConfigPlaces& Places, TFileSource& Files, TReadBudget& Budget)
        : oPlaces(Places), oFiles(Files), oBudget(Budget)
    {
        // Block 0 exists from the start, so iCurrent has a valid target before any Host line.
        poBlocks.emplace_back().bAll = true;
    }

    void ParseFile(const std::string& Path, const std::string& Folder, int iDepth)
    {
        if (bFull)
            return;
        ReadLines(oFiles, Path, oBudget,
                  [&](std::string_view Line) { ParseLine(Line, Folder, iDepth); });
    }

    std::vector<TSshHost> Hosts() const
    {
        // Blocks named only by literal names are found through an index; the
        // few with patterns are weighed one by one.
        std::unordered_map<std::string_view, size_t> literal;
        // Filled in rising index order, which the early break below relies on.
        std::vector<size_t> patterned;
        for (size_t i = 0; i < poBlocks.size(); ++i) {
            const TBlock& block = poBlocks[i];
            if (!block.bHasHostName || block.bMatch)
                continue;
            // emplace leaves an existing key alone, so a name listed in several blocks keeps the
            // lowest index. The keys are views into poBlocks, which must not change while the
            // index is in use.
            if (block.Literal())
                for (const TBlock::TPattern& pattern : block.poPatterns)
                    literal.emplace(pattern.sText, i);
            else
                patterned.push_back(i);
        }
        // One allowance for all aliases together. Once it is spent, the remaining aliases can get
        // a HostName only from the index or block 0.
        size_t iSteps = kMaxMatchSteps;
        std::vector<TSshHost> hosts;
        hosts.reserve(poAliases.size());
        for (const std::string& sAlias : poAliases) {
            auto found = literal.find(sAlias);
            // poBlocks.size() stands for "no block", which leaves all patterned blocks to be
            // weighed.
            size_t iBlock = found == literal.end() ? poBlocks.size() : found->second;
            for (size_t i : patterned) {
                // A literal block with a lower index already wins. With "Host w*" as block 1 and
                // "Host web" as block 2, web starts at 2 and block 1 takes it; with the two
                // swapped, it starts at 1 and the loop stops at 2.
                if (i >= iBlock)
                    break;
                if (poBlocks[i].Applies(sAlias, iSteps)) {
                    iBlock = i;
                    break;
                }
            }
            std::string sHostName = sAlias;
            if (iBlock < poBlocks.size())
                sHostName = ExpandHostName(poBlocks[iBlock].sHostName, sAlias);
            hosts.push_back({sAlias, std::move(sHostName)});
        }
        return hosts;
    }

private:
    void ParseLine(std::string_view Line, const std::string& Folder, int iDepth)
    {
        std::string sKeyword;
        std::vector<std::string> args;
        if (bFull || !SplitConfigLine(Line, sKeyword, args))
            return;
        if (sKeyword == "host")
            StartHostBlock(args);
        else if (sKeyword == "match")
            StartMatchBlock();
        else if (sKeyword == "include")
            Include(args, Folder, iDepth);
        else if (sKeyword == "hostname" && !args.empty()) {
            TBlock& block = poBlocks[iCurrent];
            // The first HostName of a block counts; later ones in it are ignored.
            if (!block.bHasHostName) {
                block.bHasHostName = true;
                block.sHostName = args.front();
            }
        }
    }

    // Null once kMaxConfigBlocks are kept (beside the lines before the first):
    // the reading ends there, as a line after it would belong to a block
    // nothing is known of.
    TBlock* StartBlock()
    {
        // The size includes block 0, hence ">" and not ">=".
        if (poBlocks.size() > kMaxConfigBlocks) {
            bFull = true;
            return nullptr;
        }
        iCurrent = poBlocks.size();
        // The pointer holds only until the next block is added, which may move the vector's
        // storage.
        return &poBlocks.emplace_back();
    }

    void StartMatchBlock()
    {
        if (TBlock* block = StartBlock())
            block->bMatch = true;
    }

    void StartHostBlock(const std::vector<std::string>& Args)
    {
        TBlock* block = StartBlock();
        if (!block)
            return;
        for (const std::string& sArg : Args) {
            // A quoted empty argument arrives as an empty string, on which front() would be
            // undefined.
            const bool bNegated = !sArg.empty() && sArg.front() == '!';
            std::string_view name = std::string_view(sArg).substr(bNegated ? 1 : 0);
            // Comes before the pattern caps, so an alias can be listed even when its pattern is
            // not kept.
            if (!bNegated && !name.empty() && !IsWildcard(name))
                AddAlias(name);
            if (iPatterns < kMaxPatterns && name.size() <= kMaxPatternBytes) {
                ++iPatterns;
                block->poPatterns.push_back({bNegated, std::string(name)});
            }
        }
    }

    void AddAlias(std::string_view Name)
    {
        if (poAliases.size() >= kMaxRows)
            return;
        if (oSeen.emplace(Name).second)
            poAliases.emplace_back(Name);
    }

    // Each argument is a path or a glob(3) pattern, "~" the user's home and
    // relative to the folder of the configuration that started the chain.
    void Include(const std::vector<std::string>& Args, const std::string& Folder, int iDepth)
    {
        // Also ends the recursion of a file that includes itself: the top files have depth 0 and
        // each Include adds one.
        if (iDepth >= kMaxIncludeDepth)
            return;
        for (const std::string& sArg : Args) {
            std::string sPattern;
            if (sArg == "~" || sArg.rfind("~/", 0) == 0) {
                if (oPlaces.sHome.empty())
                    continue;
                // Dropping just the "~" keeps the slash: with home /home/u, "~/a" becomes
                // /home/u/a.
                sPattern = oPlaces.sHome + sArg.substr(1);
            } else if (!sArg.empty() && sArg.front() == '~') {
                continue; // another user's home: not ours to read
            } else if (!sArg.empty() && sArg.front() == '/') {
                sPattern = sArg;
            } else {
                sPattern = Folder + "/" + sArg;
            }
            for (const std::string& sPath :
                 oFiles.Glob(sPattern, kMaxFiles, oBudget.iGlobEntriesLeft)) {
                if (oBudget.iFilesLeft == 0)
                    return;
                // An Include inside a block applies to its lines up to their
                // own first Host or Match; the block goes on after it.
                const size_t iSaved = iCurrent;
                ParseFile(sPath, Folder, iDepth + 1);
                iCurrent = iSaved;
            }
        }
    }

    // An empty result marks a token other than %h and %%, or a lone "%" at the end. For the alias
    // web, "%h.lan" gives web.lan and "%n.lan" gives nothing.
    static std::string ExpandHostName(std::string_view HostName, std::string_view Alias)
    {
        std::string sExpanded;
        for (size_t i = 0; i < HostName.size(); ++i) {
            if (HostName[i] != '%') {
                sExpanded += HostName[i];
                continue;
            }
            if (++i >= HostName.size())
                return {};
            if (HostName[i] == 'h')
                sExpanded += Alias;
            else if (HostName[i] == '%')
                sExpanded += '%';
            else
                return {};
        }
        return sExpanded;
    }

    // The parser owns none of these three; they must outlive it.
    const TSshConfigPlaces& oPlaces;
    TFileSource& oFiles;
    TReadBudget& oBudget;
    std::vector<TBlock> poBlocks;
    // An index rather than a pointer, since poBlocks may reallocate while an included file is
    // read.
    size_t iCurrent = 0;
    // Never cleared once set: later lines and files are skipped, but Hosts still answers for what
    // was read.
    bool bFull = false;
    // Counted over all blocks, not per block.
    size_t iPatterns = 0;
    std::vector<std::string> poAliases;
    std::unordered_set<std::string> oSeen;
};

} // namespace

TSshConfigPlaces DefaultSshConfigPlaces(const std::string& Home)
{
    TSshConfigPlaces places;
    places.sHome = Home;
    // Without this check an empty Home would give the path /.ssh/config; an empty sUserFile makes
    // ReadSshConfig skip it.
    if (!Home.empty()) {
        places.sUserFolder = Home + "/.ssh";
        places.sUserFile = places.sUserFolder + "/config";
    }
    places.sSystemFolder = "/etc/ssh";
    places.sSystemFile = "/etc/ssh/ssh_config";
    return places;
}

std::vector<TSshHost> ReadSshConfig(const TSshConfigPlaces& Places, TFileSource& Files,
                                    TReadBudget& Budget)
{
    TConfigParser parser(Places, Files, Budget);
    // Blocks opened here get lower indexes than those of the system's file, so their HostNames
    // win.
    if (!Places.sUserFile.empty())
        parser.ParseFile(Places.sUserFile, Places.sUserFolder, 0);
    if (!Places.sSystemFile.empty())
        parser.ParseFile(Places.sSystemFile, Places.sSystemFolder, 0);
    return parser.Hosts();
}

// After false, Keyword and Args may hold part of the line and must not be used.
bool SplitConfigLine(std::string_view Line, std::string& Keyword, std::vector<std::string>& Args)
{
    Keyword.clear();
    Args.clear();
    size_t i = 0;
    while (i < Line.size() && IsBlank(Line[i]))
        ++i;
    if (i == Line.size() || Line[i] == '#')
        return false;
    while (i < Line.size() && !IsBlank(Line[i]) && Line[i] != '=')
        Keyword += Lower(Line[i++]);
    while (i < Line.size() && IsBlank(Line[i]))
        ++i;
    // Takes a single "=", so "HostName=web" and "HostName = web" split alike.
    if (i < Line.size() && Line[i] == '=')
        ++i;
    while (i < Line.size()) {
        if (IsBlank(Line[i])) {
            ++i;
            continue;
        }
        // Starts a comment only where an argument would begin; in "a#b" the "#" is kept.
        if (Line[i] == '#')
            break;
        std::string sArg;
        char quote = 0;
        for (; i < Line.size(); ++i) {
            const char c = Line[i];
            // Zero at the end of the line, so a trailing backslash is kept as an ordinary
            // character.
            const char next = i + 1 < Line.size() ? Line[i + 1] : 0;
            if (c == '\\' &&
                (next == '\\' || next == '"' || next == '\'' || (quote == 0 && next == ' '))) {
                sArg += next;
                ++i;
            } else if (quote == 0 && IsBlank(c)) {
                break;
            } else if (quote == 0 && (c == '"' || c == '\'')) {
                // Quotes may open in mid-argument: a"b c"d gives the one argument ab cd.
                quote = c;
            } else if (quote != 0 && c == quote) {
                quote = 0;
            } else {
                sArg += c;
            }
        }
        if (quote != 0)
            return false;
        Args.push_back(std::move(sArg));
    }
    // A line that begins with "=" has no keyword and is refused here.
    return !Keyword.empty();
}

// Remembers only the last "*" and, on a mismatch, lets it take one more character. For "aab"
// against "*ab", the star first takes nothing, "b" fails against the second "a", the star then
// takes the first "a", and the rest matches, in five steps.
bool MatchPattern(std::string_view Text, std::string_view Pattern, size_t& iSteps)
{
    size_t t = 0, p = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < Text.size()) {
        if (iSteps == 0)
            return false;
        // Turns that take up a "*" or go back to it cost a step too, which bounds the
        // backtracking.
        --iSteps;
        if (p < Pattern.size() && Pattern[p] == '*') {
            starP = p++;
            starT = t;
        } else if (p < Pattern.size() && (Pattern[p] == '?' || Pattern[p] == Text[t])) {
            ++t;
            ++p;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    // Stars left over match an empty run, so "web*" matches web; any other leftover means the text
    // was too short.
    while (p < Pattern.size() && Pattern[p] == '*')
        ++p;
    return p == Pattern.size();
}

} // namespace browser
