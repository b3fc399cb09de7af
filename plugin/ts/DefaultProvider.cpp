#include "Utf.h"
#include "sshlink/ComputerName.h"
#include "ts/ElevatingServer.h"
#include "ts/SshServer.h"

namespace ts {

namespace {

class TDefaultProvider final : public TProvider {
public:
    std::unique_ptr<TServer> OpenServer(const std::u16string& Name, uint32_t& Error) override
    {
        if (sshlink::IsLocalComputerName(vantor::Utf16ToUtf8(Name)))
            return OpenLocalServerForCaller(Error);
        return OpenSshServer(Name, Error);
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
