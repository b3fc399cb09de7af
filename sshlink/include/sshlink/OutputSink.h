#pragma once
// Where a run's standard output goes as it arrives, when it is not to be
// kept whole: the plug-in reads a server's answer chunk by chunk.

#include <string_view>

namespace sshlink {

class TOutputSink {
public:
    virtual ~TOutputSink() = default;
    // The next bytes of the output, in order, on the thread that runs the call.
    virtual void Take(std::string_view Bytes) = 0;
};

} // namespace sshlink
