#pragma once
// Reading the output of a process or a master without blocking.

#include "sshlink/FileDescriptor.h"

#include <cstddef>
#include <string>

namespace sshlink {

// The most a server may send in one answer (output and error text together):
// far above any real snapshot, which is a few MB for 100,000 processes, and
// low enough that a hostile server cannot exhaust this machine.
constexpr size_t kMaxAnswerBytes = 64u * 1024 * 1024;

void SetNonBlocking(int Fd);

enum class TRead {
    More,    // data came, or none is there yet
    Done,    // end of file or an error: the channel is done
    TooLong, // Into reached Limit and more was there
};

// Appends what Fd has now, never letting Into grow beyond Limit bytes.
TRead ReadSome(int Fd, std::string& Into, size_t Limit);

// Reads what Fd has into Into while the whole answer, Into and Other
// together, stays within kMaxAnswerBytes, and closes Fd at its end. False
// once the answer went beyond the cap.
bool GatherAnswer(TFileDescriptor& Fd, std::string& Into, const std::string& Other);

} // namespace sshlink
