/*
 * Chooses between the local server and one reached over ssh. All three open calls make the same
 * choice by computer name; OpenServer is OpenServerAs with an empty account, and
 * OpenServerForDetails differs only in the extra flag it passes to OpenSshServer. DefaultProvider
 * hands out the one shared instance.
 */
#include "sshlink/ComputerName.h"
#include "ts/elevate/ElevatingServer.h"
#include "ts/ssh/SshServer.h"

namespace ts {

namespace {

class TDefaultProvider final : public TProvider {
public:
    std::unique_ptr<TServer> OpenServer(std::string_view Name, uint32_t& Error) override
    {
        return OpenServerAs(Name, {}, Error);
    }

    std::unique_ptr<TServer> OpenServerAs(std::string_view Name, std::string_view Account,
                                          uint32_t& Error) override
    {
        // For the local computer Account is dropped: that server is opened for the caller.
        if (sshlink::IsLocalComputerName(Name))
            return OpenLocalServerForCaller(Error);
        return OpenSshServer(Name, Account, Error);
    }

    std::unique_ptr<TServer> OpenServerForDetails(std::string_view Name, std::string_view Account,
                                                  uint32_t& Error) override
    {
        if (sshlink::IsLocalComputerName(Name))
            return OpenLocalServerForCaller(Error);
        return OpenSshServer(Name, Account, Error, true);
    }
};

} // namespace

TProvider& DefaultProvider()
{
    // Stateless, so one instance serves every request and thread.
    static TDefaultProvider Provider;
    return Provider;
}

} // namespace ts
