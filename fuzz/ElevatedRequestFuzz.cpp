// What the polkit helper reads as root, and what the plug-in reads back: the
// request on standard input, the caller's uid text, the one-line answer.
// The grammar has one spelling for each request, so whatever is accepted
// is written out again byte for byte; whatever is refused leaves the
// request as it was.

#include "HelperInput.h"
#include "Require.h"
#include "ts/elevate/ElevatedRequest.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char*>(Data), Size);

    ts::TElevatedRequest request;
    request.SessionId = 77; // untouched unless the text is accepted
    const int error = ts::ParseElevatedRequest(text, request);
    if (error == 0) {
        std::string written;
        int formatError = 0;
        Require(ts::FormatElevatedRequest(request, written, formatError),
                "an accepted request cannot be written");
        Require(written == text, "an accepted request is written otherwise");
        Require(request.Verb == ts::TElevatedVerb::Kill ? request.ProcessId != 0
                                                        : request.ProcessId == 0,
                "a process id on a request that takes none, or pid 0");
    } else {
        Require(error == EINVAL || error == EMSGSIZE, "a refusal other than EINVAL or EMSGSIZE");
        Require(request.SessionId == 77, "a refused request changed the result");
    }

    uint32_t code = 12345;
    if (ts::ParseElevatedAnswer(text, code))
        Require(ts::FormatElevatedAnswer(code) == text, "an accepted answer is written otherwise");
    else
        Require(code == 12345, "a refused answer changed the code");

    // PKEXEC_UID: a C string, so up to the first NUL.
    const std::string uid(text.substr(0, text.find('\0')));
    helper::TCaller caller;
    if (helper::ReadCaller(uid.c_str(), caller))
        Require(std::to_string(caller.Uid) == uid && !caller.Name.empty(),
                "a caller accepted from another spelling of the uid");
    return 0;
}
