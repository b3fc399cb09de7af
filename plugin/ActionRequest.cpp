/*
 * Gathers a request's named values, opens the server they call for and turns an action's UTF-16
 * output into UTF-8 for the caller. Values are looked up when needed, so they have to be set
 * before Execute. The sudo password is diverted to its own buffer on the way in.
 */
#include "ActionRequest.h"

#include "PluginTexts.h"
#include "Utf.h"

namespace vantor {

TActionRequest::TActionRequest(std::string ComputerName, ts::TProvider& Provider)
    : OutputText(texts::kInitialOutput), sComputerName(std::move(ComputerName)), Provider(Provider)
{
}

void TActionRequest::SetValue(std::u16string Name, std::u16string Value)
{
    if (SameTextIgnoringCase(Name, texts::kValueSudoPassword)) {
        SudoPassword.AssignUtf16(Value);
        // Value is this call's own copy, so it is wiped before its memory is released.
        WipeString(Value);
        return;
    }
    NameList.push_back(std::move(Name));
    ValueList.push_back(std::move(Value));
}

void TActionRequest::SetValueUtf8(std::string_view Name, std::string_view Value)
{
    if (SameTextIgnoringCase(BytesToUtf16(Name), texts::kValueSudoPassword)) {
        SudoPassword.Assign(Value);
        return;
    }
    SetValue(Utf8ToUtf16(Name), Utf8ToUtf16(Value));
}

// Leaves the open server and the run's exclusions alone, so a run can continue with the next
// request's values.
void TActionRequest::Clear()
{
    SudoPassword.Wipe();
    NameList.clear();
    ValueList.clear();
    OutputText.assign(1, texts::kInitialOutput[0]);
    sOutputUtf8.clear();
    sOutputUtf8.shrink_to_fit();
}

int32_t TActionRequest::Execute(const std::u16string& Action, const char*& Output)
{
    int32_t result = RunAction(Action);
    sOutputUtf8 = Utf16ToUtf8(OutputText);
    // The pointer holds until the next Execute or Clear.
    Output = sOutputUtf8.c_str();
    return result;
}

// The first match wins, so a name set twice keeps its earlier value until Clear; an unknown name
// gives an empty text.
std::u16string TActionRequest::GetValue(std::u16string_view Name) const
{
    for (size_t i = 0; i < NameList.size(); ++i)
        if (SameTextIgnoringCase(NameList[i], Name))
            return ValueList[i];
    return {};
}

bool TActionRequest::DetailsWanted() const
{
    return GetValue(texts::kValueDetails) == texts::kDetailsYes;
}

bool TActionRequest::MoreFollows() const
{
    return GetValue(texts::kValueMoreFollows) == texts::kMoreFollowsYes;
}

bool TActionRequest::OpenServer()
{
    uint32_t error = 0;
    const std::string account = Utf16ToUtf8(GetValue(texts::kValueRemoteAccount));
    ServerHandle = DetailsWanted() ? Provider.OpenServerForDetails(sComputerName, account, error)
                                   : Provider.OpenServerAs(sComputerName, account, error);
    if (!ServerHandle) {
        AppendFailure(texts::kOpenFailed, error);
        return false;
    }
    return true;
}

void TActionRequest::CloseServer() { ServerHandle.reset(); }

// Code 5 appends Failure, "5" and the closing text; callers can return the 0 directly.
int32_t TActionRequest::AppendFailure(const char16_t* Failure, uint32_t Code)
{
    OutputText += Failure;
    for (char c : std::to_string(Code))
        OutputText.push_back(static_cast<char16_t>(c));
    OutputText += texts::kCodeEnd;
    return 0;
}

} // namespace vantor
