#pragma once
// The helper's two inputs, trusted in nothing: the calling user that pkexec
// names, and the request on standard input.

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace helper {

struct TCaller {
    uid_t Uid = 0;
    std::string Name;
};

// The caller from PKEXEC_UID's text: false when it is missing, not a plain
// decimal uid, or names no account.
bool ReadCaller(const char* PkexecUid, TCaller& Caller);

// Reads Fd to its end into Buffer within TimeoutMs. 0 with Length set, or
// EMSGSIZE when more than Size - 1 bytes come, ETIMEDOUT, or the read's errno.
int ReadRequestText(int Fd, char* Buffer, size_t Size, int TimeoutMs, size_t& Length);

} // namespace helper
