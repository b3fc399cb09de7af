// Smoke run of the plug-in: loads Plugins/Actions/Vantor.so beside this
// program, runs an action ("LIST" unless named) with the values given for the
// computer named on the command line and prints the answer. Exit status 0
// when the plug-in reports success.
//
//   vantor-list [COMPUTER [ACTION [NAME=VALUE]...]]

#include "vantor/ActionPlugin.h"

#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

using TRequestInit = decltype(&::RequestInit);
using TRequestSetValue = decltype(&::RequestSetValue);
using TRequestExecute = decltype(&::RequestExecute);
using TRequestFree = decltype(&::RequestFree);

const char kPluginPath[] = "/Plugins/Actions/Vantor.so";
const char kListAction[] = "LIST";

// Takes the folder from the running binary's own link, so the plug-in is found whatever the
// working directory. For "/opt/x/vantor-list" it gives "/opt/x".
std::string ProgramFolder()
{
    char path[4096];
    // readlink adds no terminator, so the string below is built from the returned count.
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    std::string program(path, static_cast<size_t>(n));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

} // namespace

int main(int argc, char** argv)
{
    const char* computer = argc > 1 ? argv[1] : "LocalHost";
    std::string pluginPath = ProgramFolder() + kPluginPath;
    // RTLD_NOW resolves the functions the plug-in needs here, so a missing one shows as a load
    // error and not in the middle of a request.
    void* library = ::dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vantor-list: cannot load %s: %s\n", pluginPath.c_str(), ::dlerror());
        return 2;
    }
    auto requestInit = reinterpret_cast<TRequestInit>(::dlsym(library, VANTOR_REQUEST_INIT));
    auto requestSetValue =
        reinterpret_cast<TRequestSetValue>(::dlsym(library, VANTOR_REQUEST_SET_VALUE));
    auto requestExecute =
        reinterpret_cast<TRequestExecute>(::dlsym(library, VANTOR_REQUEST_EXECUTE));
    auto requestFree = reinterpret_cast<TRequestFree>(::dlsym(library, VANTOR_REQUEST_FREE));
    if (!requestInit || !requestSetValue || !requestExecute || !requestFree) {
        std::fprintf(stderr, "vantor-list: %s lacks the request functions\n", pluginPath.c_str());
        ::dlclose(library);
        return 2;
    }
    void* request = requestInit(computer);
    if (!request) {
        std::fprintf(stderr, "vantor-list: the plug-in could not create a request\n");
        ::dlclose(library);
        return 2;
    }
    // argv[1] is the computer and argv[2] the action, so values start at 3.
    for (int i = 3; i < argc; ++i) {
        std::string value = argv[i];
        // Only the first '=' splits: "A=b=c" sets A to "b=c".
        size_t equals = value.find('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "vantor-list: not NAME=VALUE: %s\n", argv[i]);
            requestFree(request);
            ::dlclose(library);
            return 2;
        }
        requestSetValue(request, value.substr(0, equals).c_str(), argv[i] + equals + 1);
    }
    const char* output = nullptr;
    int result = requestExecute(request, argc > 2 ? argv[2] : kListAction, &output);
    std::fputs(output ? output : "", stdout);
    if (result == 0)
        std::fputs("\n", stdout);
    // The answer is written out before the request is freed, and the request is freed before the
    // library holding requestFree is unloaded. Output is not touched after that.
    std::fflush(stdout);
    requestFree(request);
    ::dlclose(library);
    // The plug-in reports success as 1, which becomes exit status 0. Other results give 1, while 2
    // is kept for failures before the action runs.
    return result == 1 ? 0 : 1;
}
