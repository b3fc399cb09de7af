#include "ActionRequest.h"

#include "PluginTexts.h"
#include "Utf.h"

#include <exception>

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

// Closes the connection however the step ends, exceptions included; only a
// step that ended normally with more requests to follow leaves it open.
class TServerCloser {
public:
    TServerCloser(TActionRequest& Request, bool bKeepOpen)
        : Request(Request), bKeepOpen(bKeepOpen), iExceptions(std::uncaught_exceptions())
    {
    }
    ~TServerCloser()
    {
        if (!bKeepOpen || std::uncaught_exceptions() > iExceptions)
            Request.CloseServer();
    }
    TServerCloser(const TServerCloser&) = delete;
    TServerCloser& operator=(const TServerCloser&) = delete;

private:
    TActionRequest& Request;
    const bool bKeepOpen;
    const int iExceptions;
};

const TActionStep* FindStep(const std::u16string& Action)
{
    for (const TActionStep& step : kActions)
        if (SameTextIgnoringCase(Action, step.sName))
            return &step;
    return nullptr;
}

} // namespace

int32_t TActionRequest::RunAction(const std::u16string& Action)
{
    // Within a run the server opened by its first request serves the others.
    const bool bMore = MoreFollows();
    if (!ServerHandle && !OpenServer()) {
        SudoPassword.Wipe();
        if (!bMore)
            EndRun();
        return 0;
    }
    TServerCloser closer(*this, bMore);
    ServerHandle->SetListingFollows(!bMore);
    ServerHandle->SetDetails(DetailsWanted());
    // Every action hands over what this request holds, none included, so a
    // server kept open for a run never acts with an earlier request's password.
    ServerHandle->SetSudoPassword(SudoPassword.View());
    SudoPassword.Wipe();
    int32_t result = 0;
    if (const TActionStep* step = FindStep(Action))
        result = step->Run(*this);
    else
        OutputText = texts::kUnknownAction;
    if (!bMore)
        EndRun();
    return result;
}

} // namespace vantor
