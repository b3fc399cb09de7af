#pragma once
// Where the readers get their files: the real file system, or what a test or
// the fuzzer gives them instead.

#include <string>
#include <vector>

namespace browser {

class TFileSource {
public:
    virtual ~TFileSource() = default;
    // At most iMaxBytes of the regular file at Path; false when there is no
    // such file, or it is no regular file (a FIFO or a device would block or
    // never end), or it cannot be read.
    virtual bool Read(const std::string& Path, size_t iMaxBytes, std::string& Text) = 0;
    // The paths that the glob(3) pattern names, sorted, at most iMax. Each
    // folder entry read to find them takes one of iEntriesLeft; none left,
    // the search ends there.
    virtual std::vector<std::string> Glob(const std::string& Pattern, size_t iMax,
                                          size_t& iEntriesLeft) = 0;
};

// The real file system.
TFileSource& SystemFiles();

} // namespace browser
