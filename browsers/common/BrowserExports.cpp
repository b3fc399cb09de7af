// The four functions the host calls, shared by every browser plug-in; nothing
// else leaves a plug-in. Each catches everything: no exception may cross
// into the host.

#include "BrowserPlugin.h"
#include "browser/ComputerBrowser.h"

namespace {

struct THandle {
    std::unique_ptr<browser::TBrowser> poBrowser;
    std::string sList;
};

THandle* AsHandle(void* pHandle) { return static_cast<THandle*>(pHandle); }

} // namespace

#define BROWSER_EXPORT __attribute__((visibility("default")))

extern "C" {

BROWSER_EXPORT void* ComputerBrowserInit(void)
{
    try {
        auto handle = std::make_unique<THandle>();
        handle->poBrowser = browser::MakeBrowser();
        return handle.release();
    } catch (...) {
        return nullptr;
    }
}

BROWSER_EXPORT const char* ComputerBrowserGetList(void* pHandle)
{
    if (!pHandle)
        return nullptr;
    THandle* handle = AsHandle(pHandle);
    try {
        handle->sList = handle->poBrowser->List();
    } catch (...) {
        // What it could not finish lists nothing.
        handle->sList.clear();
    }
    return handle->sList.c_str();
}

BROWSER_EXPORT const char* ComputerBrowserGetName(void*) { return browser::kBrowserName; }

BROWSER_EXPORT void ComputerBrowserFree(void* pHandle)
{
    try {
        delete AsHandle(pHandle);
    } catch (...) {
    }
}
}
