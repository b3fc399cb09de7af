#include "ActionRequest.h"

#include "PluginTexts.h"
#include "TextToInt.h"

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
        return AppendFailure(texts::kKillFailed, EINVAL);
    if (!ServerHandle->TerminateProcess(*processId, 0))
        return AppendFailure(texts::kKillFailed, ServerHandle->LastError());
    ListProcesses(*processId, 0xFFFFFFFFu);
    return 1;
}

int32_t TActionRequest::SendSessionMessage()
{
    std::optional<uint32_t> sessionId = ReadId(*this, texts::kValueSessionId);
    if (!sessionId)
        return AppendFailure(texts::kSendFailed, EINVAL);
    if (!ServerHandle->SendMessage(*sessionId, GetValue(texts::kValueTitle), GetValue(texts::kValueMessage)))
        return AppendFailure(texts::kSendFailed, ServerHandle->LastError());
    ListProcesses(0, 0xFFFFFFFFu);
    return 1;
}

int32_t TActionRequest::DisconnectSession()
{
    std::optional<uint32_t> sessionId = ReadId(*this, texts::kValueSessionId);
    if (!sessionId)
        return AppendFailure(texts::kDisconnectFailed, EINVAL);
    if (!ServerHandle->DisconnectSession(*sessionId))
        return AppendFailure(texts::kDisconnectFailed, ServerHandle->LastError());
    ListProcesses(0, *sessionId);
    return 1;
}

int32_t TActionRequest::LogoffSession()
{
    std::optional<uint32_t> sessionId = ReadId(*this, texts::kValueSessionId);
    if (!sessionId)
        return AppendFailure(texts::kLogoffFailed, EINVAL);
    if (!ServerHandle->LogoffSession(*sessionId))
        return AppendFailure(texts::kLogoffFailed, ServerHandle->LastError());
    ListProcesses(0, *sessionId);
    return 1;
}

} // namespace vantor
