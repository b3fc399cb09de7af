#pragma once
// Files held in memory for the readers, so a fuzz input can be a whole
// configuration with its Includes and never touches the disk.

#include "FileSource.h"

#include <fnmatch.h>
#include <map>
#include <string>

class TMemoryFiles final : public browser::TFileSource {
public:
    std::map<std::string, std::string> files; // path -> contents

    bool Read(const std::string& Path, size_t iMaxBytes, std::string& Text) override
    {
        auto found = files.find(Path);
        if (found == files.end())
            return false;
        Text = found->second.substr(0, iMaxBytes);
        return true;
    }

    std::vector<std::string> Glob(const std::string& Pattern, size_t iMax,
                                  size_t& iEntriesLeft) override
    {
        std::vector<std::string> paths; // sorted: the map's order
        for (const auto& [sPath, sText] : files) {
            if (iEntriesLeft == 0)
                break;
            --iEntriesLeft;
            if (paths.size() < iMax && ::fnmatch(Pattern.c_str(), sPath.c_str(), FNM_PATHNAME) == 0)
                paths.push_back(sPath);
        }
        return paths;
    }
};
