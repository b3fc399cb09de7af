#include "ts/SshServer.h"

#include <cerrno>

namespace ts {

// Remote servers are not reachable yet: every name fails to open.
std::unique_ptr<TServer> OpenSshServer(const std::u16string&, uint32_t& Error)
{
    Error = ENOSYS;
    return nullptr;
}

} // namespace ts
