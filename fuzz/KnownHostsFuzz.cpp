// The known-hosts reader and its rows: the input is a known_hosts file.

#include "KnownHostsList.h"
#include "MemoryFiles.h"
#include "RowChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryFiles files;
    files.files["/home/u/.ssh/known_hosts"] =
        std::string(reinterpret_cast<const char*>(Data), Size);
    CheckRows(browser::KnownHostsList({"/home/u/.ssh/known_hosts"}, files));
    return 0;
}
