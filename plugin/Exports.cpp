// The five functions the manager calls; nothing else leaves the library.
// Each catches everything: no exception may cross into the host.

#include "vantor/ActionPlugin.h"

#include "ActionRequest.h"
#include "Utf.h"

#include <new>

namespace {

// Static, so they reach the host even when memory is exhausted.
const char kOutOfMemory[] = "ERROR: Out of memory";
const char kInternalFailure[] = "ERROR: Internal failure";
const char kNoHandle[] = "ERROR: No request handle";

vantor::TActionRequest* AsRequest(void* pHandle)
{
    return static_cast<vantor::TActionRequest*>(pHandle);
}

const char* Text(const char* s) { return s ? s : ""; }

} // namespace

#define VANTOR_EXPORT __attribute__((visibility("default")))

extern "C" {

VANTOR_EXPORT void* RequestInit(const char* sComputer)
{
    try {
        return new vantor::TActionRequest(Text(sComputer), ts::DefaultProvider());
    } catch (...) {
        return nullptr;
    }
}

VANTOR_EXPORT void RequestSetValue(void* pHandle, const char* sName, const char* sValue)
{
    if (!pHandle)
        return;
    try {
        AsRequest(pHandle)->SetValueUtf8(Text(sName), Text(sValue));
    } catch (...) {
        // No channel to report it; the action reads the value as absent.
    }
}

VANTOR_EXPORT int RequestExecute(void* pHandle, const char* sAction, const char** sOutput)
{
    if (!sOutput)
        return 0;
    if (!pHandle) {
        *sOutput = kNoHandle;
        return 0;
    }
    try {
        return AsRequest(pHandle)->Execute(vantor::BytesToUtf16(Text(sAction)), *sOutput);
    } catch (const std::bad_alloc&) {
        *sOutput = kOutOfMemory;
    } catch (...) {
        *sOutput = kInternalFailure;
    }
    return 0;
}

VANTOR_EXPORT void RequestClear(void* pHandle)
{
    if (!pHandle)
        return;
    try {
        AsRequest(pHandle)->Clear();
    } catch (...) {
    }
}

VANTOR_EXPORT void RequestFree(void* pHandle) { delete AsRequest(pHandle); }
}
