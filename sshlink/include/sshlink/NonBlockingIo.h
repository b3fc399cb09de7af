#pragma once
// Reading the output of a process or a master without blocking.

#include "sshlink/FileDescriptor.h"
#include "sshlink/OutputSink.h"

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

// The output and error text of one run, capped together at kMaxAnswerBytes:
// the output kept in Out, or handed to Sink (when there is one) as it comes,
// so that it is never held whole.
class TAnswerGather {
public:
    TAnswerGather(std::string& Out, std::string& Err, TOutputSink* Sink)
        : Out(Out), Err(Err), Sink(Sink)
    {
    }
    // Reads what the output (error) descriptor has now, and closes it at its
    // end. False once the answer went beyond the cap.
    bool ReadOut(TFileDescriptor& Fd);
    bool ReadErr(TFileDescriptor& Fd);

private:
    size_t OutBytes() const { return Sink ? iSunk : Out.size(); }

    std::string& Out;
    std::string& Err;
    TOutputSink* const Sink;
    size_t iSunk = 0;
};

} // namespace sshlink
