// The retry through the polkit helper, driven through a stand-in pkexec: which
// refusals are retried, what pkexec is started with and given, and what its
// outcome becomes. The real pkexec, polkitd and helper: PolkitRootTest.

#include "ts/elevate/ElevatedRequest.h"
#include "ts/elevate/ElevatingServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Refuses every command with one code, or does it when that code is 0.
class TRefusingServer final : public ts::TServer {
public:
    explicit TRefusingServer(uint32_t Code) : iCode(Code) {}
    bool Snapshot(ts::TSnapshot&) override { return true; }
    bool TerminateProcess(uint32_t, std::optional<uint32_t>) override { return Act(); }
    bool SendMessage(uint32_t, std::string_view, std::string_view) override { return Act(); }
    bool DisconnectSession(uint32_t) override { return Act(); }
    bool LogoffSession(uint32_t) override { return Act(); }
    uint32_t LastError() const override { return iCode; }

private:
    bool Act() const { return iCode == 0; }
    uint32_t iCode;
};

std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ElevationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tslpk-standin-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sDir = pattern;
        Elevation.PkexecPath = sDir + "/pkexec";
        Elevation.HelperPath = sDir + "/helper";
        Elevation.TimeoutMs = 20000;
    }
    void TearDown() override { std::system(("rm -rf '" + sDir + "'").c_str()); }

    // Body runs with the arguments saved in $D/args and standard input in $D/input.
    void WritePkexec(const std::string& Body)
    {
        std::ofstream out(Elevation.PkexecPath);
        out << "#!/bin/sh\nD='" << sDir
            << "'\nprintf '%s\\n' \"$@\" > \"$D/args\"\ncat > \"$D/input\"\n"
            << Body;
        out.close();
        ::chmod(Elevation.PkexecPath.c_str(), 0755);
    }
    bool PkexecRan() const { return ::access((sDir + "/args").c_str(), F_OK) == 0; }

    std::unique_ptr<ts::TServer> Server(uint32_t Refusal)
    {
        return ts::WithElevation(std::make_unique<TRefusingServer>(Refusal), Elevation);
    }

    std::string sDir;
    ts::TElevation Elevation;
};

std::string Request(const ts::TElevatedRequest& Request)
{
    std::string text;
    int error = 0;
    EXPECT_TRUE(ts::FormatElevatedRequest(Request, text, error));
    return text;
}

TEST_F(ElevationTest, EachCommandRefusedForLackOfRightsGoesToTheHelperOnce)
{
    WritePkexec("echo \"$*\" >> \"$D/runs\"\necho done\n");
    const struct {
        const char* Name;
        uint32_t Refusal;
        std::function<bool(ts::TServer&)> Command;
        ts::TElevatedRequest Expected;
    } cases[] = {
        {"kill",
         EPERM,
         [](ts::TServer& s) { return s.TerminateProcess(4711, 3); },
         {ts::TElevatedVerb::Kill, 4711, 3, {}, {}}},
        {"message",
         EACCES,
         [](ts::TServer& s) { return s.SendMessage(3, "T\u00e9", "Line\nnext $(id)"); },
         {ts::TElevatedVerb::Message, 0, 3, "T\xc3\xa9", "Line\nnext $(id)"}},
        {"disconnect",
         EPERM,
         [](ts::TServer& s) { return s.DisconnectSession(5); },
         {ts::TElevatedVerb::Disconnect, 0, 5, {}, {}}},
        {"logoff",
         EPERM,
         [](ts::TServer& s) { return s.LogoffSession(6); },
         {ts::TElevatedVerb::Logoff, 0, 6, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<ts::TServer> server = Server(c.Refusal);
        EXPECT_TRUE(c.Command(*server));
        // Nothing but the helper's path, after pkexec's own option: the
        // request travels on standard input.
        EXPECT_EQ(ReadFile(sDir + "/args"),
                  "--disable-internal-agent\n" + Elevation.HelperPath + "\n");
        EXPECT_EQ(ReadFile(sDir + "/input"), Request(c.Expected));
    }
    const std::string runs = ReadFile(sDir + "/runs");
    EXPECT_EQ(std::count(runs.begin(), runs.end(), '\n'), 4);
}

TEST_F(ElevationTest, OtherFailuresAndTheSystemSessionAreNotRetried)
{
    WritePkexec("echo done\n");
    // Another failure than a lack of rights: the helper could do no better.
    for (uint32_t refusal : {uint32_t(ESRCH), uint32_t(ENXIO), uint32_t(EINVAL)}) {
        std::unique_ptr<ts::TServer> server = Server(refusal);
        EXPECT_FALSE(server->TerminateProcess(4711, 3));
        EXPECT_FALSE(server->SendMessage(3, "", ""));
        EXPECT_EQ(server->LastError(), refusal);
    }
    std::unique_ptr<ts::TServer> server = Server(EPERM);
    // The helper acts only on a process of a named session.
    EXPECT_FALSE(server->TerminateProcess(4711, std::nullopt));
    EXPECT_EQ(server->LastError(), uint32_t(EPERM));
    // The helper acts on nothing of session 0: no verb asks polkit for it.
    EXPECT_FALSE(server->TerminateProcess(4711, 0));
    EXPECT_FALSE(server->SendMessage(0, "t", "m"));
    EXPECT_FALSE(server->DisconnectSession(0));
    EXPECT_FALSE(server->LogoffSession(0));
    EXPECT_EQ(server->LastError(), uint32_t(EPERM));
    EXPECT_FALSE(PkexecRan());
    // What succeeds by itself never asks polkit.
    std::unique_ptr<ts::TServer> willing = Server(0);
    EXPECT_TRUE(willing->TerminateProcess(4711, 3));
    EXPECT_TRUE(willing->LogoffSession(6));
    EXPECT_FALSE(PkexecRan());
}

TEST_F(ElevationTest, TheOutcomeOfTheRetryIsTheCommandsError)
{
    const struct {
        const char* Name;
        const char* Body;
        uint32_t Code;
    } cases[] = {
        {"helper-refused", "echo 'failed 3'\nexit 1\n", ESRCH},
        {"dialog-dismissed",
         "echo 'Error executing command as another user: Request dismissed' >&2\n"
         "exit 126\n",
         ts::kPolkitCancelled},
        {"not-authorised",
         "echo 'Error executing command as another user: Not authorized' >&2\n"
         "exit 127\n",
         ts::kPolkitNotAuthorised},
        {"no-daemon", "echo 'Error getting authority: Could not connect' >&2\nexit 127\n",
         ts::kPolkitUnavailable},
    };
    for (const auto& c : cases) {
        WritePkexec(c.Body);
        std::unique_ptr<ts::TServer> server = Server(EPERM);
        EXPECT_FALSE(server->TerminateProcess(4711, 3)) << c.Name;
        EXPECT_EQ(server->LastError(), c.Code) << c.Name;
        // The next failure that is not retried reports its own code again.
        EXPECT_FALSE(server->TerminateProcess(4711, std::nullopt)) << c.Name;
        EXPECT_EQ(server->LastError(), uint32_t(EPERM)) << c.Name;
    }
}

TEST_F(ElevationTest, NoPkexecOrAnOverlongMessageRunsNothing)
{
    std::unique_ptr<ts::TServer> server = Server(EPERM);
    EXPECT_FALSE(server->LogoffSession(6));
    EXPECT_EQ(server->LastError(), ts::kPolkitUnavailable);
    WritePkexec("echo done\n");
    EXPECT_FALSE(server->SendMessage(3, "", std::string(ts::kMaxElevatedMessageBytes + 1, 'm')));
    EXPECT_EQ(server->LastError(), uint32_t(EMSGSIZE));
    EXPECT_FALSE(PkexecRan());
}

} // namespace
