/*
 * Tells whether a name addresses the local computer by comparing it with "localhost", ASCII
 * capitals folded by hand; OpenLocalServer opens nothing and reports ENOSYS.
 */
#include "ts/LocalServer.h"

#include <cerrno>

namespace ts {

bool IsLocalServerName(const std::u16string& Name)
{
    static const char16_t kLocalHost[] = u"localhost";
    if (Name.empty())
        return true;
    // The 1 taken off is the terminating null that sizeof counts.
    if (Name.size() != sizeof(kLocalHost) / sizeof(kLocalHost[0]) - 1)
        return false;
    for (size_t i = 0; i < Name.size(); ++i) {
        char16_t c = Name[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kLocalHost[i])
            return false;
    }
    return true;
}

std::unique_ptr<TServer> OpenLocalServer(uint32_t& Error)
{
    Error = ENOSYS;
    return nullptr;
}

} // namespace ts
