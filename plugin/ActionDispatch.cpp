#include "ActionRequest.h"

#include "PluginTexts.h"
#include "Utf.h"

namespace vantor {

namespace {

struct TActionStep {
    const char16_t* sName;
    int32_t (*Run)(TActionRequest&);
};

// Compared in this order; the first equal name runs.
const TActionStep kActions[] = {
    {texts::kActionList, [](TActionRequest& r) { return r.ListProcesses(0, 0xFFFFFFFFu); }},
    {texts::kActionKillProcess, [](TActionRequest& r) { return r.KillProcess(); }},
    {texts::kActionSendMessage, [](TActionRequest& r) { return r.SendSessionMessage(); }},
    {texts::kActionDisconnectSession, [](TActionRequest& r) { return r.DisconnectSession(); }},
    {texts::kActionLogoffSession, [](TActionRequest& r) { return r.LogoffSession(); }},
};

// Closes the connection however the step ends, exceptions included.
class TServerCloser {
public:
    explicit TServerCloser(TActionRequest& Request) : Request(Request) {}
    ~TServerCloser() { Request.CloseServer(); }
    TServerCloser(const TServerCloser&) = delete;
    TServerCloser& operator=(const TServerCloser&) = delete;

private:
    TActionRequest& Request;
};

} // namespace

int32_t TActionRequest::RunAction(const std::u16string& Action)
{
    if (!OpenServer())
        return 0;
    TServerCloser closer(*this);
    for (const TActionStep& step : kActions)
        if (SameTextIgnoringCase(Action, step.sName))
            return step.Run(*this);
    OutputText = texts::kUnknownAction;
    return 0;
}

} // namespace vantor
