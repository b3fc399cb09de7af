// The cheapest action plug-in there is, so the benchmark measures the host:
// threads, loading, hand-offs to the UI thread and the text conversions.
#include "vantor/ActionPlugin.h"

#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct EchoRequest {
    std::string sComputer;
    std::string sOutput;
};
}

EXPORT void* RequestInit(const char* sComputer) { return (new EchoRequest{sComputer, {}}); }

EXPORT void RequestSetValue(void*, const char*, const char*) {}

EXPORT int RequestExecute(void* pHandle, const char* sAction, const char** sOutput)
{
    auto* request = static_cast<EchoRequest*>(pHandle);
    request->sOutput = "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n" +
                       request->sComputer + "," + sAction + ",1,0,System\r\n";
    *sOutput = request->sOutput.c_str();
    return 1;
}

EXPORT void RequestClear(void*) {}

EXPORT void RequestFree(void* pHandle) { delete static_cast<EchoRequest*>(pHandle); }
