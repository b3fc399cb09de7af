// The askpass helper: which questions it answers, and the helper itself as
// ssh runs it, fetching the password from the hand-over socket.

#include "sshlink/Askpass.h"
#include "AskpassPrompt.h"
#include "sshlink/SshProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sshlink;

namespace {

TEST(AskpassPrompt, AnswersOnlyTheLoginPassword)
{
    struct {
        const char* Prompt;
        bool bAnswered;
    } const cases[] = {
        {"tslssh1@127.0.0.2's password: ", true},
        {"(tslssh1@127.0.0.2) Password: ", true},
        {"Password:", true},
        {"pinecone@newhost's password: ", true},
        {"The authenticity of host 'x' can't be established.\nAre you sure you want to continue "
         "connecting (yes/no/[fingerprint])? ",
         false},
        {"Enter passphrase for key '/home/a/.ssh/id_ed25519': ", false},
        {"(u@h) New password: ", false},
        {"Retype new password: ", false},
        {"(current) UNIX password: ", false},
        {"Verification code: ", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(askpass::IsPasswordPrompt(c.Prompt), c.bAnswered) << c.Prompt;
}

// The helper beside the program, as ssh runs it.
class AskpassHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        char path[4096];
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        std::string program(path, n > 0 ? static_cast<size_t>(n) : 0);
        sHelper = program.substr(0, program.rfind('/')) + "/" + kAskpassHelperName;
        char pattern[] = "/tmp/tslssh-askpass-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sDir = pattern;
        sSocket = sDir + "/p.pw";
        iListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, sSocket.c_str());
        ASSERT_EQ(::bind(iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(iListen, 4), 0);
    }
    void TearDown() override
    {
        ::close(iListen);
        std::system(("rm -rf '" + sDir + "'").c_str());
    }
    // Runs the helper with Prompt, serving "s3cret" to whoever connects.
    TProcessResult Ask(const std::string& Prompt, bool bWithSocket = true)
    {
        TProcessRun run;
        run.Argv = {sHelper, Prompt};
        if (bWithSocket)
            run.ExtraEnv = {std::string(kAskpassSocketVariable) + "=" + sSocket};
        run.WatchFd = iListen;
        run.OnWatchFd = [this] {
            int peer = ::accept(iListen, nullptr, nullptr);
            if (peer < 0)
                return true;
            ++iServed;
            ::send(peer, "s3cret", 6, MSG_NOSIGNAL);
            ::close(peer);
            return true;
        };
        TProcessResult result;
        EXPECT_TRUE(RunProcess(run, result));
        return result;
    }
    std::string sHelper, sDir, sSocket;
    int iListen = -1;
    int iServed = 0;
};

TEST_F(AskpassHelper, AnswersThePasswordPromptFromTheSocket)
{
    TProcessResult result = Ask("tslssh1@127.0.0.2's password: ");
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out, "s3cret\n");
    EXPECT_EQ(iServed, 1);
}

TEST_F(AskpassHelper, RefusesOtherQuestionsWithoutAskingForThePassword)
{
    TProcessResult result =
        Ask("Are you sure you want to continue connecting (yes/no/[fingerprint])? ");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    result = Ask("tslssh1@127.0.0.2's password: ", false);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(iServed, 0);
}

} // namespace
