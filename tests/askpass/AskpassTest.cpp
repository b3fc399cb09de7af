// The askpass helper: which questions it answers, and the helper itself as
// ssh runs it, fetching the password from the hand-over socket.

#include "sshlink/Askpass.h"
#include "AskpassPrompt.h"
#include "sshlink/SshDestination.h"
#include "sshlink/SshProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace sshlink;

namespace {

TEST(AskpassPrompt, AnswersOnlyTheLoginPasswordOfTheDestination)
{
    // Each prompt is put to the helper's matcher for user tslssh1 at 127.0.0.2. The whole prompt
    // has to match, not a part of it: "xtslssh1@..." contains the right text but does not begin
    // with it, and the doubled prompt both begins and ends with it, yet both are refused.
    struct {
        const char* Prompt;
        bool bAnswered;
    } const cases[] = {
        {"tslssh1@127.0.0.2's password: ", true},
        {"tslssh1@127.0.0.2's password:", true},
        {"(tslssh1@127.0.0.2) Password: ", true},
        {"(tslssh1@127.0.0.2) password:", true},
        // Somebody else's question: a jump host's, another account's.
        {"Password:", false},
        {"pinecone@newhost's password: ", false},
        {"tslssh1@127.0.0.3's password: ", false},
        {"tslssh2@127.0.0.2's password: ", false},
        {"(jumper@bastion) Password: ", false},
        {"xtslssh1@127.0.0.2's password: ", false},
        {"tslssh1@127.0.0.2's password: tslssh1@127.0.0.2's password: ", false},
        {"(tslssh1@127.0.0.2) Verification code: ", false},
        {"(tslssh1@127.0.0.2) Password for tslssh1@127.0.0.2: ", false},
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
        EXPECT_EQ(askpass::IsPasswordPrompt(c.Prompt, "tslssh1", "127.0.0.2"), c.bAnswered)
            << c.Prompt;
    // Host names ignore case; user names do not.
    EXPECT_TRUE(askpass::IsPasswordPrompt("Admin@srv.example.org's password: ", "Admin",
                                          "SRV.Example.org"));
    // Only the case of the user differs here, the host being the same, so the refusal comes from
    // the user name alone.
    EXPECT_FALSE(askpass::IsPasswordPrompt("admin@srv's password: ", "Admin", "srv"));
    // A domain account keeps its backslash: the prompt and the expected user both hold CORP\admin
    // with a single one.
    EXPECT_TRUE(askpass::IsPasswordPrompt("CORP\\admin@srv's password: ", "CORP\\admin", "srv"));
    // Nothing expected, nothing answered.
    EXPECT_FALSE(askpass::IsPasswordPrompt("@'s password: ", "", ""));
    // An empty host is enough to refuse, even though the prompt is just what user "u" and no host
    // would give.
    EXPECT_FALSE(askpass::IsPasswordPrompt("u@'s password: ", "u", ""));
}

TEST(AskpassPrompt, DestinationAsSshResolvesIt)
{
    // Shared by the calls below, so the second successful parse also shows that old values are
    // replaced: CORP\admin becomes u.
    std::string user, host;
    EXPECT_TRUE(sshlink::ParseResolvedDestination("user CORP\\admin\nhostname 127.0.0.2\nport 22\n",
                                                  user, host));
    EXPECT_EQ(user, "CORP\\admin");
    EXPECT_EQ(host, "127.0.0.2");
    // The alias wins over the host name before it, and of two user lines the first counts, so the
    // result is u at web.
    EXPECT_TRUE(sshlink::ParseResolvedDestination(
        "hostname 10.0.0.1\nhostkeyalias web\nuser u\nuser v\n", user, host));
    EXPECT_EQ(user, "u");
    EXPECT_EQ(host, "web");
    // A missing user, a host name without a value and an empty dump each fail. What user and host
    // hold afterwards is not checked.
    EXPECT_FALSE(sshlink::ParseResolvedDestination("hostname h\n", user, host));
    EXPECT_FALSE(sshlink::ParseResolvedDestination("user u\nhostname \n", user, host));
    EXPECT_FALSE(sshlink::ParseResolvedDestination("", user, host));
}

// The helper beside the program, as ssh runs it.
class AskpassHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        char path[4096];
        // readlink adds no terminating zero, so the string is built from the returned length. The
        // helper is then expected in the same folder as this test program.
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        std::string program(path, n > 0 ? static_cast<size_t>(n) : 0);
        sHelper = program.substr(0, program.rfind('/')) + "/" + kAskpassHelperName;
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/tslssh-askpass-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sDir = pattern;
        sSocket = sDir + "/p.pw";
        // Non-blocking, so that accept returns at once with an error when the peer has already
        // gone, instead of hanging the run.
        iListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path is 31 characters long, well within sun_path; a longer folder pattern would have
        // to keep to that field's size, as strcpy does not check it.
        std::strcpy(address.sun_path, sSocket.c_str());
        ASSERT_EQ(::bind(iListen, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::listen(iListen, 4), 0);
    }
    void TearDown() override
    {
        ::close(iListen);
        // Closing a Unix socket leaves its file behind, so the folder goes together with what is
        // in it.
        std::system(("rm -rf '" + sDir + "'").c_str());
    }
    // Runs the helper with Prompt for tslssh1 at 127.0.0.2, serving "s3cret"
    // to whoever connects.
    TProcessResult Ask(const std::string& Prompt, bool bWithSocket = true)
    {
        TProcessRun run;
        run.Argv = {sHelper, Prompt};
        // The same user and host for each run: a test varies only the prompt and whether the
        // socket is named.
        run.ExtraEnv = {"TESSALINE_ASKPASS_USER=tslssh1", "TESSALINE_ASKPASS_HOST=127.0.0.2"};
        if (bWithSocket)
            run.ExtraEnv.push_back(std::string(kAskpassSocketVariable) + "=" + sSocket);
        // A waiting connection makes the listening socket readable, so the password is served from
        // within RunProcess and the test needs no thread of its own.
        run.WatchFd = iListen;
        run.OnWatchFd = [this] {
            int peer = ::accept(iListen, nullptr, nullptr);
            // True keeps the socket watched, so a failed accept does not end the serving.
            if (peer < 0)
                return true;
            // Counted before the password is sent: the mere act of connecting shows up in the
            // count.
            ++iServed;
            ::send(peer, "s3cret", 6, MSG_NOSIGNAL);
            ::close(peer);
            return true;
        };
        TProcessResult result;
        // This says only that the helper started. How it ended is for the caller to check.
        EXPECT_TRUE(RunProcess(run, result));
        return result;
    }
    std::string sHelper, sDir, sSocket;
    int iListen = -1;
    // Starts at 0 in each test, since gtest builds a new fixture object for each, but adds up over
    // several calls of Ask within one.
    int iServed = 0;
};

TEST_F(AskpassHelper, AnswersThePasswordPromptFromTheSocket)
{
    TProcessResult result = Ask("tslssh1@127.0.0.2's password: ");
    EXPECT_EQ(result.ExitCode, 0);
    // Six bytes are served and seven come out: the helper ends the password with a line feed.
    EXPECT_EQ(result.Out, "s3cret\n");
    EXPECT_EQ(iServed, 1);
}

TEST_F(AskpassHelper, RefusesOtherQuestionsWithoutAskingForThePassword)
{
    TProcessResult result =
        Ask("Are you sure you want to continue connecting (yes/no/[fingerprint])? ");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    // The right prompt this time, but no socket is named in the added environment, so there is
    // nowhere to fetch the password from.
    result = Ask("tslssh1@127.0.0.2's password: ", false);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Out, "");
    // A jump host on the way (ProxyJump) asks for its own password: not ours.
    for (const char* prompt : {"jumper@bastion's password: ", "tslssh1@bastion's password: ",
                               "(jumper@bastion) Password: ", "Password: "}) {
        result = Ask(prompt);
        EXPECT_EQ(result.ExitCode, 1) << prompt;
        EXPECT_EQ(result.Out, "") << prompt;
    }
    // Covers all six runs above: the refused prompts were turned down before the helper connected,
    // not after it had the password.
    EXPECT_EQ(iServed, 0);
}

} // namespace
