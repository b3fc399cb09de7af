// The ssh configuration reader and its rows. The input is up to four files
// split at NUL bytes: the user's config, the system's, and two files that
// Includes can reach ("inc" beside each); the stand-in resolver answers
// every name that begins with "a" with the name itself, so any text can
// come back as an address.

#include "MemoryFiles.h"
#include "RowChecks.h"
#include "SshConfigList.h"

#include <cstddef>
#include <cstdint>

namespace {

class TEchoLookup final : public browser::TAddressLookup {
public:
    std::map<std::string, std::string> Resolve(const std::vector<std::string>& Names,
                                               std::chrono::steady_clock::time_point) override
    {
        std::map<std::string, std::string> found;
        for (const std::string& sName : Names)
            if (!sName.empty() && sName.front() == 'a')
                found.emplace(sName, sName);
        return found;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const char* const kPaths[] = {"/home/u/.ssh/config", "/etc/ssh/ssh_config",
                                         "/home/u/.ssh/inc", "/etc/ssh/inc"};
    std::string_view input(reinterpret_cast<const char*>(Data), Size);
    TMemoryFiles files;
    for (const char* sPath : kPaths) {
        const size_t end = input.find('\0');
        files.files[sPath] = std::string(input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    browser::TSshConfigPlaces places;
    places.sHome = "/home/u";
    places.sUserFolder = "/home/u/.ssh";
    places.sUserFile = kPaths[0];
    places.sSystemFolder = "/etc/ssh";
    places.sSystemFile = kPaths[1];
    TEchoLookup lookup;
    CheckRows(browser::SshConfigList(places, files, lookup));
    return 0;
}
