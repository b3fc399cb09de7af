// A computer-browser plug-in for the host tests, driven by its own file name:
// "gate-NAME.so" waits at gate NAME before it gives its list, "throw.so"
// throws there, "null.so" gives no list; any other name lists one computer
// named after the file.
#include "HostProbe.h"
#include "browser/ComputerBrowser.h"

#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace {
std::string OwnFileName()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&OwnFileName), &info);
    std::string sPath = info.dli_fname ? info.dli_fname : "";
    return sPath.substr(sPath.find_last_of('/') + 1);
}

std::string OwnStem()
{
    std::string sName = OwnFileName();
    return sName.substr(0, sName.find_last_of('.'));
}

struct TestBrowser {
    std::string sList;
};

[[gnu::constructor]] void Loaded() { HostProbe::Record("load " + OwnFileName()); }
[[gnu::destructor]] void Unloaded() { HostProbe::Record("unload " + OwnFileName()); }
}

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void* ComputerBrowserInit()
{
    HostProbe::Record("init " + OwnFileName());
    return new TestBrowser;
}

EXPORT const char* ComputerBrowserGetList(void* handle)
{
    HostProbe::Record("list " + OwnFileName());
    const std::string sStem = OwnStem();
    if (sStem.rfind("gate-", 0) == 0)
        HostProbe::WaitGate(sStem.substr(5));
    if (sStem == "throw")
        throw std::runtime_error("no network");
    if (sStem == "null")
        return nullptr;
    auto* browser = static_cast<TestBrowser*>(handle);
    browser->sList = "Tëst Group," + sStem + ",127.0.0.1\r\n";
    return browser->sList.c_str();
}

#ifndef OMIT_GET_NAME
EXPORT const char* ComputerBrowserGetName(void*)
{
    HostProbe::Record("name " + OwnFileName());
    return "Test browser";
}
#endif

EXPORT void ComputerBrowserFree(void* handle)
{
    HostProbe::Record("free " + OwnFileName());
    delete static_cast<TestBrowser*>(handle);
}
