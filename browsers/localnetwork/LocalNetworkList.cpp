#include "LocalNetworkList.h"

#include "CleanText.h"
#include "RowWriter.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/simple-watch.h>

#include <memory>

namespace browser {

namespace {

const char* const kServiceTypes[] = {"_ssh._tcp", "_sftp-ssh._tcp"};
// Resolvers started in one search: one per service, interface and protocol.
constexpr size_t kMaxResolvers = 512;

using TClock = std::chrono::steady_clock;

struct TPollFree {
    void operator()(AvahiSimplePoll* p) const { avahi_simple_poll_free(p); }
};
struct TClientFree {
    void operator()(AvahiClient* p) const { avahi_client_free(p); }
};

// One search; lives on the stack of LocalNetworkList, the callbacks reach it
// through their user data.
class TServiceSearch {
public:
    explicit TServiceSearch(std::chrono::milliseconds Time) : oDeadline(TClock::now() + Time) {}

    std::string Run()
    {
        poPoll.reset(avahi_simple_poll_new());
        if (!poPoll)
            return {};
        int error = 0;
        // Without AVAHI_CLIENT_NO_FAIL: no daemon means no client, at once.
        poClient.reset(avahi_client_new(avahi_simple_poll_get(poPoll.get()), AvahiClientFlags(0),
                                        &ClientEvent, this, &error));
        if (!poClient)
            return {};
        for (const char* sType : kServiceTypes)
            avahi_service_browser_new(poClient.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, sType,
                                      nullptr, AvahiLookupFlags(0), &BrowserEvent, this);
        // The whole time, also after avahi's "all for now": a server slow to
        // answer the query is still found.
        while (!bFailed) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(oDeadline - TClock::now());
            if (left.count() <= 0 ||
                avahi_simple_poll_iterate(poPoll.get(), static_cast<int>(left.count()) + 1) != 0)
                break;
        }
        return oRows.Text(kLocalNetworkSource);
    }

private:
    static void ClientEvent(AvahiClient*, AvahiClientState State, void* Self)
    {
        if (State == AVAHI_CLIENT_FAILURE)
            static_cast<TServiceSearch*>(Self)->bFailed = true;
    }

    static void BrowserEvent(AvahiServiceBrowser*, AvahiIfIndex Interface, AvahiProtocol Protocol,
                             AvahiBrowserEvent Event, const char* Name, const char* Type,
                             const char* Domain, AvahiLookupResultFlags, void* Self)
    {
        if (Event == AVAHI_BROWSER_NEW)
            static_cast<TServiceSearch*>(Self)->StartResolver(Interface, Protocol, Name, Type,
                                                              Domain);
    }

    static void ResolverEvent(AvahiServiceResolver* Resolver, AvahiIfIndex, AvahiProtocol,
                              AvahiResolverEvent Event, const char*, const char*, const char*,
                              const char* HostName, const AvahiAddress* Address, uint16_t iPort,
                              AvahiStringList*, AvahiLookupResultFlags, void* Self)
    {
        auto* search = static_cast<TServiceSearch*>(Self);
        // The name is the peer's word alone: only a plain host name is listed.
        if (Event == AVAHI_RESOLVER_FOUND && HostName && Address && IsPlainHostName(HostName)) {
            char sAddress[AVAHI_ADDRESS_STR_MAX] = "";
            avahi_address_snprint(sAddress, sizeof(sAddress), Address);
            search->oRows.Add(SshDestination(HostName, iPort), sAddress);
        }
        avahi_service_resolver_free(Resolver);
    }

    void StartResolver(AvahiIfIndex Interface, AvahiProtocol Protocol, const char* Name,
                       const char* Type, const char* Domain)
    {
        if (iResolvers >= kMaxResolvers || oRows.Full() || !Name || !Type || !Domain)
            return;
        ++iResolvers;
        // Freed in its event, or with the client at the end.
        avahi_service_resolver_new(poClient.get(), Interface, Protocol, Name, Type, Domain,
                                   AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), &ResolverEvent, this);
    }

    const TClock::time_point oDeadline;
    // Declared in this order so the client, which frees its browsers and
    // resolvers, goes before the poll it runs on.
    std::unique_ptr<AvahiSimplePoll, TPollFree> poPoll;
    std::unique_ptr<AvahiClient, TClientFree> poClient;
    size_t iResolvers = 0;
    bool bFailed = false;
    TRowWriter oRows;
};

} // namespace

std::string LocalNetworkList(std::chrono::milliseconds Time)
{
    TServiceSearch search(Time);
    return search.Run();
}

} // namespace browser
