#include "AddressLookup.h"

#include "Limits.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>
#include <time.h>

namespace browser {

namespace {

using TClock = std::chrono::steady_clock;

// How often running look-ups are checked while waiting for them.
constexpr timespec kPollInterval{0, 10'000'000};

timespec Remaining(TClock::time_point Deadline)
{
    const auto left = std::max(TClock::duration::zero(), Deadline - TClock::now());
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

std::string AddressText(const addrinfo* Info)
{
    char text[NI_MAXHOST];
    if (!Info || ::getnameinfo(Info->ai_addr, Info->ai_addrlen, text, sizeof(text), nullptr, 0,
                               NI_NUMERICHOST) != 0)
        return {};
    return text;
}

class TSystemLookup final : public TAddressLookup {
public:
    ~TSystemLookup() override
    {
        // A request cancelled before it started is never touched again, but
        // gai_error still calls it in progress: it is marked here. One that
        // ended meanwhile (EAI_ALLDONE) keeps its result, freed below.
        for (auto& request : poRequests)
            if (Running(*request) && ::gai_cancel(&request->oRequest) == EAI_CANCELED)
                request->bCancelled = true;
        AwaitAll(TClock::now() + kLookupDrainTime);
        for (auto& request : poRequests) {
            if (Running(*request))
                (void)request.release(); // the resolver still writes into it: never free it
            else if (!request->bCancelled && request->oRequest.ar_result)
                ::freeaddrinfo(request->oRequest.ar_result);
        }
    }

    std::map<std::string, std::string> Resolve(const std::vector<std::string>& Names,
                                               TClock::time_point Deadline) override
    {
        const size_t first = poRequests.size();
        std::vector<gaicb*> list;
        for (const std::string& sName : Names) {
            if (list.size() >= kMaxLookups)
                break;
            auto request = std::make_unique<TRequest>();
            request->sName = sName;
            request->oHints.ai_family = AF_UNSPEC;
            request->oHints.ai_socktype = SOCK_STREAM;
            request->oRequest.ar_name = request->sName.c_str();
            request->oRequest.ar_request = &request->oHints;
            list.push_back(&request->oRequest);
            poRequests.push_back(std::move(request));
        }
        std::map<std::string, std::string> addresses;
        if (list.empty())
            return addresses;
        // On failure some requests may still have been queued; those that
        // were not end with no result and are skipped below.
        ::getaddrinfo_a(GAI_NOWAIT, list.data(), static_cast<int>(list.size()), nullptr);
        AwaitAll(Deadline);
        for (size_t i = first; i < poRequests.size(); ++i) {
            gaicb& request = poRequests[i]->oRequest;
            if (!poRequests[i]->bCancelled && ::gai_error(&request) == 0 && request.ar_result)
                addresses.emplace(poRequests[i]->sName, AddressText(request.ar_result));
        }
        return addresses;
    }

private:
    struct TRequest {
        std::string sName;
        addrinfo oHints{};
        gaicb oRequest{};
        bool bCancelled = false;
    };

    static bool Running(TRequest& Request)
    {
        return !Request.bCancelled && ::gai_error(&Request.oRequest) == EAI_INPROGRESS;
    }

    // Waits until no request runs any more or Deadline passes. Polled, not
    // gai_suspend: glibc's gai_suspend can return on its time-out while a
    // resolver thread is about to signal the waiter on its stack, which then
    // writes into a stack frame that is gone.
    void AwaitAll(TClock::time_point Deadline)
    {
        for (;;) {
            const bool bRunning = std::any_of(poRequests.begin(), poRequests.end(),
                                              [](const auto& r) { return Running(*r); });
            if (!bRunning || TClock::now() >= Deadline)
                return;
            const timespec left = std::min(
                Remaining(Deadline), kPollInterval, [](const timespec& a, const timespec& b) {
                    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
                });
            ::nanosleep(&left, nullptr);
        }
    }

    std::vector<std::unique_ptr<TRequest>> poRequests;
};

} // namespace

bool IsAddress(std::string_view Text)
{
    if (Text.empty() || Text.size() >= INET6_ADDRSTRLEN)
        return false;
    const std::string sText(Text);
    unsigned char binary[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, sText.c_str(), binary) == 1 ||
           ::inet_pton(AF_INET6, sText.c_str(), binary) == 1;
}

std::unique_ptr<TAddressLookup> MakeSystemLookup() { return std::make_unique<TSystemLookup>(); }

} // namespace browser
