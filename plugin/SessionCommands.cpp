#include "ActionRequest.h"

#include "PluginTexts.h"
#include "TextToInt.h"
#include "Utf.h"

#include <cerrno>

namespace vantor {

namespace {

// The id a command acts on; nothing when the text names no 32-bit id.
std::optional<uint32_t> ReadId(const TActionRequest& Request, const char16_t* Name)
{
    std::optional<int32_t> value = TextToInt(Request.GetValue(Name));
    if (!value)
        return std::nullopt;
    return IdFromInt(*value);
}

} // namespace

int32_t TActionRequest::KillProcess()
{
    std::optional<uint32_t> processId = ReadId(*this, texts::kValueProcessId);
    if (!processId)
        return FailCommand(texts::kKillFailed, EINVAL);
    // The session the process was listed in, when the request names one: a
    // process id reused meanwhile by another session is not ended.
    std::optional<uint32_t> session;
    if (!GetValue(texts::kValueSessionId).empty() &&
        !(session = ReadId(*this, texts::kValueSessionId)))
        return FailCommand(texts::kKillFailed, EINVAL);
    if (!ServerHandle->TerminateProcess(*processId, session))
        return FailCommand(texts::kKillFailed, ServerHandle->LastError());
    return AnswerCommand(*processId, 0xFFFFFFFFu);
}

int32_t TActionRequest::SendSessionMessage()
{
    std::optional<uint32_t> sessionId = ReadId(*this, texts::kValueSessionId);
    if (!sessionId)
        return FailCommand(texts::kSendFailed, EINVAL);
    if (!ServerHandle->SendMessage(*sessionId, Utf16ToUtf8(GetValue(texts::kValueTitle)),
                                   Utf16ToUtf8(GetValue(texts::kValueMessage))))
        return FailCommand(texts::kSendFailed, ServerHandle->LastError());
    return AnswerCommand(0, 0xFFFFFFFFu);
}

int32_t TActionRequest::DisconnectSession()
{
    return EndSession(texts::kDisconnectFailed, &ts::TServer::DisconnectSession);
}

int32_t TActionRequest::LogoffSession()
{
    return EndSession(texts::kLogoffFailed, &ts::TServer::LogoffSession);
}

// Disconnect and log-off differ only in the operation and the failure text;
// the answer leaves the session's processes out.
int32_t TActionRequest::EndSession(const char16_t* Failure,
                                   bool (ts::TServer::*Operation)(uint32_t))
{
    std::optional<uint32_t> sessionId = ReadId(*this, texts::kValueSessionId);
    if (!sessionId)
        return FailCommand(Failure, EINVAL);
    if (!(ServerHandle.get()->*Operation)(*sessionId))
        return FailCommand(Failure, ServerHandle->LastError());
    return AnswerCommand(0, *sessionId);
}

int32_t TActionRequest::AnswerCommand(uint32_t ExcludeProcessId, uint32_t ExcludeSessionId)
{
    if (!MoreFollows()) {
        // The step yields 1 whatever the listing's own result.
        ListProcesses(ExcludeProcessId, ExcludeSessionId);
        return 1;
    }
    if (ExcludeProcessId != 0)
        RunExcludedProcesses.insert(ExcludeProcessId);
    if (ExcludeSessionId != 0 && ExcludeSessionId != 0xFFFFFFFFu)
        RunExcludedSessions.insert(ExcludeSessionId);
    bListingOwed = true;
    OutputText = texts::kCommandDone;
    return 1;
}

int32_t TActionRequest::FailCommand(const char16_t* Failure, uint32_t Code)
{
    if (bListingOwed && !MoreFollows()) {
        std::u16string before = OutputText;
        if (ListProcesses(0, 0xFFFFFFFFu) != 1)
            OutputText = std::move(before);
    }
    return AppendFailure(Failure, Code);
}

} // namespace vantor
