// The built Vantor.so through the five functions the manager binds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using TRequestInit = void* (*)(const char*);
using TRequestSetValue = void (*)(void*, const char*, const char*);
using TRequestExecute = int (*)(void*, const char*, const char**);
using TRequestClear = void (*)(void*);
using TRequestFree = void (*)(void*);

// With its closing CR LF this is 58 bytes long, the offset at which the tests below expect the
// first row.
const std::string kHeader = "COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n";

// The library is loaded once for the whole suite and its functions are kept in static members,
// while each test has a Handle of its own that it creates with Init.
class ExportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // RTLD_NOW resolves undefined functions while loading, so a missing one fails here and not
        // at its first call.
        Library = ::dlopen(VANTOR_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(Library, nullptr) << ::dlerror();
        Init = reinterpret_cast<TRequestInit>(::dlsym(Library, "RequestInit"));
        SetValue = reinterpret_cast<TRequestSetValue>(::dlsym(Library, "RequestSetValue"));
        Execute = reinterpret_cast<TRequestExecute>(::dlsym(Library, "RequestExecute"));
        Clear = reinterpret_cast<TRequestClear>(::dlsym(Library, "RequestClear"));
        Free = reinterpret_cast<TRequestFree>(::dlsym(Library, "RequestFree"));
    }

    static void TearDownTestSuite() { ::dlclose(Library); }

    // A test that made no handle passes null here, so Free has to accept it.
    void TearDown() override { Free(Handle); }

    // Copies the output, so the answer stays usable after later calls on the handle. A null output
    // becomes a visible text, because a std::string cannot be built from a null pointer.
    std::string Run(const char* Action)
    {
        const char* output = nullptr;
        iResult = Execute(Handle, Action, &output);
        return output ? output : "<null>";
    }

    static inline void* Library = nullptr;
    static inline TRequestInit Init = nullptr;
    static inline TRequestSetValue SetValue = nullptr;
    static inline TRequestExecute Execute = nullptr;
    static inline TRequestClear Clear = nullptr;
    static inline TRequestFree Free = nullptr;

    void* Handle = nullptr;
    int iResult = -1;
};

TEST_F(ExportsTest, ExactlyTheFiveFunctionsAreVisible)
{
    EXPECT_TRUE(Init && SetValue && Execute && Clear && Free);
    FILE* symbols = ::popen("nm -D --defined-only " VANTOR_PATH, "r");
    ASSERT_NE(symbols, nullptr);
    std::vector<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof(line), symbols)) {
        std::string text(line);
        // The name is what follows the last blank. For a line of 16 address digits, " T " and
        // "RequestInit", the last blank is at 18 and the last letter at 29, which gives the 11
        // characters from 19 on.
        size_t last = text.find_last_of(' ');
        names.push_back(text.substr(last + 1, text.find_last_not_of("\r\n") - last));
    }
    ASSERT_EQ(::pclose(symbols), 0);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"RequestClear", "RequestExecute", "RequestFree",
                                               "RequestInit", "RequestSetValue"}));
}

TEST_F(ExportsTest, EmptyNameListsTheLocalComputer)
{
    Handle = Init("");
    ASSERT_NE(Handle, nullptr);
    std::string answer = Run("LIST");
    EXPECT_EQ(iResult, 1);
    ASSERT_EQ(answer.substr(0, 58), kHeader);
    std::string self = "," + std::to_string(::getpid()) + ",";
    EXPECT_NE(answer.find(self), std::string::npos);
    // The computer column repeats the name given to Init. It was empty here, so the first row
    // starts with the comma that ends the column.
    EXPECT_EQ(answer.substr(58, 1), ",");
    EXPECT_EQ(answer.substr(answer.size() - 2), "\r\n");
}

TEST_F(ExportsTest, ComputerNameComesBackByteForByte)
{
    // The mixed case has to be recognised as the local computer and still come back unchanged, not
    // as some normalised spelling.
    Handle = Init("LOCALhost");
    std::string answer = Run("list");
    EXPECT_EQ(iResult, 1);
    EXPECT_EQ(answer.substr(58, 10), "LOCALhost,");
}

TEST_F(ExportsTest, NonAsciiAndInvalidUtf8Names)
{
    // Not the local computer, and refused before any connection is tried.
    Handle = Init("srv \xC3\xBC\xFF\xC0");
    std::string answer = Run("LIST");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix,
    // including its leading blank.
    EXPECT_EQ(answer.rfind(" ERROR: Could not open connection to server (", 0), 0u) << answer;
    EXPECT_EQ(answer.back(), ')');
    EXPECT_EQ(iResult, 0);
}

TEST_F(ExportsTest, FailureTextsCarryTheirBlankAfterClear)
{
    Handle = Init("LocalHost");
    // The text for an unknown action starts without a blank; the command failures below start with
    // one, and Clear must not change that.
    EXPECT_EQ(Run("NOPE"), "ERROR: Unknown action");
    EXPECT_EQ(iResult, 0);
    Clear(Handle);
    SetValue(Handle, "SESSION_ID", "0");
    EXPECT_EQ(Run("DISCONNECT_SESSION"),
              " ERROR: Could not disconnect session (" + std::to_string(EPERM) + ")");
    Clear(Handle);
    SetValue(Handle, "SESSION_ID", "0");
    EXPECT_EQ(Run("LOGOFF_SESSION"),
              " ERROR: Could not logoff session (" + std::to_string(EPERM) + ")");
}

TEST_F(ExportsTest, FirstValueWinsAndIdsBeyondRangeAreRefused)
{
    Handle = Init("LocalHost");
    // 4294967297 is 2^32 + 1 and would become session 1 if cut to 32 bits. EINVAL shows that it
    // was refused instead, and that the second value did not replace it: 4000000000 fits in 32
    // bits and would give ESRCH, as it does after Clear.
    SetValue(Handle, "SESSION_ID", "4294967297");
    SetValue(Handle, "session_id", "4000000000");
    EXPECT_EQ(Run("DISCONNECT_SESSION"),
              " ERROR: Could not disconnect session (" + std::to_string(EINVAL) + ")");
    Clear(Handle);
    SetValue(Handle, "SESSION_ID", "4000000000");
    EXPECT_EQ(Run("DISCONNECT_SESSION"),
              " ERROR: Could not disconnect session (" + std::to_string(ESRCH) + ")");
}

TEST_F(ExportsTest, WrappedProcessIdNeverReachesTheProcess)
{
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child just waits to be killed. The alarm ends it after 30 seconds if the test stops
    // before that.
    if (child == 0) {
        ::alarm(30);
        ::pause();
        ::_exit(0);
    }
    Handle = Init("");
    // Adding 2^32 leaves the low 32 bits equal to the child's PID, so a conversion that cut the
    // number would kill the child.
    std::string wrapped = std::to_string(4294967296ull + static_cast<unsigned>(child));
    SetValue(Handle, "PROCESS_ID", wrapped.c_str());
    EXPECT_EQ(Run("KILL_PROCESS"),
              " ERROR: Could not kill process (" + std::to_string(EINVAL) + ")");
    // With WNOHANG, waitpid returns 0 while the child is still running.
    EXPECT_EQ(::waitpid(child, nullptr, WNOHANG), 0) << "the child was killed";

    Clear(Handle);
    SetValue(Handle, "PROCESS_ID", std::to_string(child).c_str());
    std::string answer = Run("KILL_PROCESS");
    EXPECT_EQ(iResult, 1);
    // The child has not been waited for yet, so it may still exist as a zombie; the listing
    // returned by the kill must leave it out all the same.
    EXPECT_EQ(answer.find("," + std::to_string(child) + ","), std::string::npos);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST_F(ExportsTest, OutputSurvivesSetValueAndIsOwnedByTheHandle)
{
    Handle = Init("LocalHost");
    const char* output = nullptr;
    ASSERT_EQ(Execute(Handle, "LIST", &output), 1);
    std::string copy = output;
    // Storing a large value must neither move nor overwrite the output, so the old pointer is read
    // again and compared with the copy.
    SetValue(Handle, "MESSAGE", std::string(4096, 'x').c_str());
    EXPECT_EQ(std::string(output), copy);
}

TEST_F(ExportsTest, NullHandlesDoNotCrash)
{
    Free(nullptr);
    Clear(nullptr);
    SetValue(nullptr, "A", "B");
    const char* output = nullptr;
    // Even without a handle the caller must get a text to show, so output has to be set along with
    // the result 0.
    EXPECT_EQ(Execute(nullptr, "LIST", &output), 0);
    ASSERT_NE(output, nullptr);
    EXPECT_NE(std::strstr(output, "ERROR:"), nullptr);
    Handle = Init(nullptr);
    ASSERT_NE(Handle, nullptr);
    SetValue(Handle, nullptr, nullptr);
    EXPECT_EQ(Execute(Handle, nullptr, &output), 0);
    EXPECT_STREQ(output, "ERROR: Unknown action");
}

TEST_F(ExportsTest, HandlesOnSeveralThreadsShareNothing)
{
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the elements are read after the joins, so no
    // lock is needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            // Thread 0 uses the plain local name and must succeed; threads 1 to 3 append one to
            // three blanks and must fail in each of their 5 rounds.
            void* handle = Init(("LocalHost" + std::string(t, ' ')).c_str());
            for (int i = 0; i < 5; ++i) {
                const char* output = nullptr;
                Clear(handle);
                SetValue(handle, "TITLE", "x");
                // Trailing blanks make the name remote: it must fail alone.
                int result = Execute(handle, "LIST", &output);
                if (result != (t == 0 ? 1 : 0))
                    ++failures[t];
            }
            Free(handle);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
