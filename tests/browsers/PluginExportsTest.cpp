// The built plug-ins through their four C functions, as the host calls them.

#include "browser/ComputerBrowser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct TPlugin {
    const char* sPath;
    const char* sName; // what GetName gives and every SOURCE begins with
};

// For known hosts the name is only the start of the SOURCE, which may go on with the number of
// hashed entries.
const TPlugin kPlugins[] = {
    {BROWSER_SSHCONFIG, "SSH configuration"},
    {BROWSER_KNOWNHOSTS, "Known hosts"},
    {BROWSER_LOCALNETWORK, "Local network"},
};

// Loads the plug-in anew for each test and looks up its functions by name. The pointers are valid
// only until TearDown closes the library.
class PluginExportsTest : public testing::TestWithParam<TPlugin> {
protected:
    void SetUp() override
    {
        // RTLD_NOW makes a missing symbol fail here and not at some later call. RTLD_LOCAL keeps
        // the plug-in's names to itself, which matters because all the plug-ins export the same
        // four.
        hLibrary = ::dlopen(GetParam().sPath, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(hLibrary, nullptr) << ::dlerror();
        // Taking the type from the header's declaration keeps these pointers in step with it when
        // a signature changes.
        Init = reinterpret_cast<decltype(&ComputerBrowserInit)>(
            ::dlsym(hLibrary, COMPUTER_BROWSER_INIT));
        GetList = reinterpret_cast<decltype(&ComputerBrowserGetList)>(
            ::dlsym(hLibrary, COMPUTER_BROWSER_GET_LIST));
        GetName = reinterpret_cast<decltype(&ComputerBrowserGetName)>(
            ::dlsym(hLibrary, COMPUTER_BROWSER_GET_NAME));
        Free = reinterpret_cast<decltype(&ComputerBrowserFree)>(
            ::dlsym(hLibrary, COMPUTER_BROWSER_FREE));
        // The test bodies call the functions without checking them, so a missing one must stop the
        // test here.
        ASSERT_TRUE(Init && GetList && GetName && Free);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when there may be no library to close.
        if (hLibrary)
            ::dlclose(hLibrary);
    }

    void* hLibrary = nullptr;
    decltype(&ComputerBrowserInit) Init = nullptr;
    decltype(&ComputerBrowserGetList) GetList = nullptr;
    decltype(&ComputerBrowserGetName) GetName = nullptr;
    decltype(&ComputerBrowserFree) Free = nullptr;
};

TEST_P(PluginExportsTest, ExactlyTheFourFunctionsAreVisible)
{
    // Lists the dynamic symbols that the library defines itself, names only; symbols it imports
    // from others are left out.
    const std::string sCommand = "nm -D --defined-only -j " + std::string(GetParam().sPath);
    FILE* symbols = ::popen(sCommand.c_str(), "r");
    ASSERT_NE(symbols, nullptr);
    std::vector<std::string> names;
    for (char line[512]; std::fgets(line, sizeof(line), symbols);)
        names.emplace_back(line, std::strcspn(line, "\n"));
    // A missing or failing nm gives a non-zero status, so it is reported as such and not as a
    // wrong list of names.
    ASSERT_EQ(::pclose(symbols), 0);
    std::sort(names.begin(), names.end());
    // The comparison is of whole lists, so one extra visible symbol fails just like a missing one.
    // The expected names must stand in sorted order.
    EXPECT_EQ(names, (std::vector<std::string>{COMPUTER_BROWSER_FREE, COMPUTER_BROWSER_GET_LIST,
                                               COMPUTER_BROWSER_GET_NAME, COMPUTER_BROWSER_INIT}));
}

TEST_P(PluginExportsTest, GivesWellFormedRowsOfItsOwnSource)
{
    // The name must be available without a handle, before any Init. A null handle gives no list,
    // and freeing it must do nothing.
    EXPECT_STREQ(GetName(nullptr), GetParam().sName);
    EXPECT_EQ(GetList(nullptr), nullptr);
    Free(nullptr);

    void* handle = Init();
    ASSERT_NE(handle, nullptr);
    const char* sList = GetList(handle);
    ASSERT_NE(sList, nullptr);
    // Whatever this machine's files hold: rows of three fields (two without
    // an address), each ended by CR LF, under the plug-in's own source.
    const std::string sText = sList;
    size_t start = 0;
    // An empty list skips the loop and passes, since a machine may have nothing to show.
    while (start < sText.size()) {
        const size_t end = sText.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "unended row";
        const std::string sRow = sText.substr(start, end - start);
        // Searching backwards from position 0 can match only there, so this tests that the row
        // starts with the name.
        EXPECT_EQ(sRow.rfind(GetParam().sName, 0), 0u) << sRow;
        const auto iCommas = std::count(sRow.begin(), sRow.end(), ',');
        EXPECT_TRUE(iCommas == 1 || iCommas == 2) << sRow;
        // The row was cut at the first CR LF, so this finds a lone CR or LF within a field.
        EXPECT_EQ(sRow.find_first_of("\r\n"), std::string::npos) << sRow;
        start = end + 2;
    }
    Free(handle);
}

INSTANTIATE_TEST_SUITE_P(Plugins, PluginExportsTest, testing::ValuesIn(kPlugins),
                         [](const testing::TestParamInfo<TPlugin>& info) {
                             // GoogleTest allows no blanks in the names of parameterized tests:
                             // "Known hosts" becomes "Knownhosts".
                             std::string sName = info.param.sName;
                             sName.erase(std::remove(sName.begin(), sName.end(), ' '), sName.end());
                             return sName;
                         });

} // namespace
