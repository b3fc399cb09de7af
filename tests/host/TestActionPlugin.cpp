// An action plug-in for the host tests, driven by its computer name and the
// request values: a computer named "null..." gets no handle; GATE=name waits
// at that gate in RequestExecute, THROW=text throws, OUTPUT=text is the answer.
#include "HostProbe.h"
#include "vantor/ActionPlugin.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {
struct TestRequest {
    std::string sComputer;
    std::vector<std::pair<std::string, std::string>> values;
    std::string sOutput = " ";

    // The first pair with the name wins, so a value set twice keeps its earlier text. A missing
    // name and one set to an empty text look the same to the caller.
    std::string Value(const std::string& sName) const
    {
        for (const auto& [name, value] : values)
            if (name == sName)
                return value;
        return {};
    }
};

[[gnu::constructor]] void Loaded() { HostProbe::Record("load"); }
[[gnu::destructor]] void Unloaded() { HostProbe::Record("unload"); }
}

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void* RequestInit(const char* sComputer)
{
    HostProbe::Record(std::string("init ") + sComputer);
    // Tests the start only: "null1" is refused, "my-null" is not. It returns before EnterHandle,
    // which keeps EnterHandle and the LeaveHandle in RequestFree in pairs.
    if (std::string(sComputer).rfind("null", 0) == 0)
        return nullptr;
    HostProbe::EnterHandle();
    return (new TestRequest{sComputer, {}});
}

EXPORT void RequestSetValue(void* pHandle, const char* sName, const char* sValue)
{
    auto* request = static_cast<TestRequest*>(pHandle);
    HostProbe::Record("set " + request->sComputer + " " + sName + "=" + sValue);
    request->values.emplace_back(sName, sValue);
}

// The gate comes before the throw, so a request with both GATE and THROW waits first and then
// fails. Both leave sOutput untouched.
EXPORT int RequestExecute(void* pHandle, const char* sAction, const char** sOutput)
{
    auto* request = static_cast<TestRequest*>(pHandle);
    HostProbe::Record("exec " + request->sComputer + " " + sAction);
    const std::string sGate = request->Value("GATE");
    if (!sGate.empty())
        HostProbe::WaitGate(sGate);
    const std::string sThrow = request->Value("THROW");
    if (!sThrow.empty())
        throw std::runtime_error(sThrow);
    const std::string sWanted = request->Value("OUTPUT");
    // Without OUTPUT, computer "pc1" and action "LIST" give "DATA pc1 LIST". The text is kept in
    // the request because the caller gets a bare pointer into it, good until the next execute,
    // clear or free.
    request->sOutput = sWanted.empty() ? "DATA " + request->sComputer + " " + sAction : sWanted;
    *sOutput = request->sOutput.c_str();
    return 1;
}

#ifndef OMIT_REQUEST_CLEAR
// Drops GATE, THROW and OUTPUT so that they cannot act on the next run of the same handle; the
// computer name stays.
EXPORT void RequestClear(void* pHandle)
{
    auto* request = static_cast<TestRequest*>(pHandle);
    HostProbe::Record("clear " + request->sComputer);
    request->values.clear();
    // assign, not = " ": GCC 12 warns of an overlap that cannot happen there.
    request->sOutput.assign(1, ' ');
}
#endif

EXPORT void RequestFree(void* pHandle)
{
    auto* request = static_cast<TestRequest*>(pHandle);
    if (!request)
        return;
    HostProbe::Record("free " + request->sComputer);
    HostProbe::LeaveHandle();
    delete request;
}
