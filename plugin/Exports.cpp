// The five functions the manager calls; nothing else leaves the library.
extern "C" {
__attribute__((visibility("default"))) void* RequestInit(const char*) { return nullptr; }
__attribute__((visibility("default"))) void RequestSetValue(void*, const char*, const char*) {}
__attribute__((visibility("default"))) int RequestExecute(void*, const char*, const char** sOutput)
{
    static const char kNothing[] = " ERROR: Unknown action";
    *sOutput = kNothing;
    return 0;
}
__attribute__((visibility("default"))) void RequestClear(void*) {}
__attribute__((visibility("default"))) void RequestFree(void*) {}
}
