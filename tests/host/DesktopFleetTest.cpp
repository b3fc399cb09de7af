// Messages to a desktop over ssh, for real: a display of the fleet's client
// (Xvfb admitting only the holders of a cookie made with xauth), a login
// session of the client on SRV1 whose process carries it, and the message
// sent through the worker by the fleet's account with a sudo rule: the window
// comes up on that display, run as the client, with the title and text as
// they were typed, and nothing of them runs.

#include "DesktopSession.h"
#include "Fleet.h"
#include "FleetClient.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using namespace tslssh;

TFleet gFleet;

// Hands Command to the shell and collects its standard output without trailing newlines. The exit
// status is dropped and a pipe that can't be opened gives empty text, so callers judge failure by
// emptiness.
std::string Output(const std::string& Command)
{
    std::string text;
    if (FILE* pipe = ::popen(Command.c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The closing NUL adds no empty item: "a", NUL, "b", NUL gives two items, so back() is the last
// real argument.
std::vector<std::string> NulSeparated(const std::string& Text)
{
    std::vector<std::string> items;
    std::istringstream in(Text);
    for (std::string item; std::getline(in, item, '\0');)
        items.push_back(item);
    return items;
}

class DesktopFleet : public ::testing::Test {
protected:
    // Returns quietly where the fleet or sudo is missing; SetUp repeats both checks and skips each
    // test with the reason.
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/tsldesk-XXXXXX";
        if (!gFleet.Load() || !gFleet.bSudo || !::mkdtemp(folder))
            return;
        sFolder = folder;
        sAuthFile = sFolder + "/Xauthority";
        std::random_device random;
        std::ostringstream cookie;
        // Four 32-bit draws, each padded to eight digits, make 32 hex digits; unpadded, a small
        // draw would shorten the cookie.
        for (int i = 0; i < 4; ++i)
            cookie << std::hex << std::setw(8) << std::setfill('0') << random();
        Desktop = new TDesktopSession;
        sStarted = Desktop->Start(sAuthFile, cookie.str());
        // The xdotool commands run as children of this process and take the display from its
        // environment.
        if (sStarted.empty())
            ::setenv("DISPLAY", Desktop->Display().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete Desktop;
        Desktop = nullptr;
        if (!sFolder.empty())
            std::system(("rm -rf '" + sFolder + "'").c_str());
    }

    void SetUp() override
    {
        if (!gFleet.Load())
            GTEST_SKIP() << "not inside the ssh test fleet";
        if (!gFleet.bSudo)
            GTEST_SKIP() << "no sudo on this machine";
        ASSERT_EQ(sStarted, "");
    }

    static inline TDesktopSession* Desktop = nullptr;
    static inline std::string sFolder, sAuthFile, sStarted;
};

TEST_F(DesktopFleet, TheSudoAccountsMessageOpensAWindowAsTheSessionsUser)
{
    // The id is printed before "ready", so once that word is read the id is complete. The exec
    // then leaves sleep as the session's process, still carrying both exported variables.
    TRemoteCommand session("export DISPLAY=" + Desktop->Display() + " XAUTHORITY=" + sAuthFile +
                               "; echo $(cat /proc/self/sessionid) ready; exec sleep 600",
                           false);
    ASSERT_TRUE(session.ReadUntil("ready"));
    const std::string sessionId = session.Word(0);
    const std::string token = "tsl-fleet-desktop-" + sessionId;
    const std::string made = sFolder + "/made";
    // Either form of command substitution would create the file if a shell evaluated the text
    // anywhere on its way.
    const std::string run = "$(touch " + made + ") `touch " + made + "`";
    // Title and text each begin like an option, so one passed on as a bare argument would be
    // parsed instead of shown.
    const std::string title = "--help " + token + " " + run;
    const std::string text = "-e " + run + "\n'q' \"d\" \\ end";

    const std::vector<std::string> answers = RunThroughWorker(
        "SRV1", gFleet.SudoNoPasswordUser, gFleet.SudoNoPasswordPassword, "SEND_MESSAGE",
        {{{"SESSION_ID", QString::fromStdString(sessionId)},
          {"TITLE", QString::fromStdString(title)},
          {"MESSAGE", QString::fromStdString(text)}}});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(IsListing(answers[0])) << answers[0];

    // The window may appear after the answer arrives: --sync waits for a match and timeout ends
    // that wait after 20 seconds.
    const std::string window = Output("timeout 20 xdotool search --sync --name '" + token + "'");
    ASSERT_FALSE(window.empty()) << "no window on " << Desktop->Display();
    const std::string pid = Output("xdotool getwindowpid " + window.substr(0, window.find('\n')));
    ASSERT_FALSE(pid.empty());
    EXPECT_EQ(Output("xdotool getwindowname " + window.substr(0, window.find('\n'))), title);
    const std::string uid = std::to_string(::getuid());
    std::ifstream status("/proc/" + pid + "/status");
    std::string line;
    // Stops with the Uid line still in line. Its four numbers are the real, effective, saved and
    // filesystem ids, and all must be the client's.
    while (std::getline(status, line) && line.rfind("Uid:", 0) != 0) {
    }
    EXPECT_EQ(line, "Uid:\t" + uid + "\t" + uid + "\t" + uid + "\t" + uid);
    // Arguments in cmdline end with NUL, so the newline inside the text doesn't split it.
    const std::vector<std::string> argv = NulSeparated(ReadWhole("/proc/" + pid + "/cmdline"));
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv.back(), "--text=" + text);
    EXPECT_NE(::access(made.c_str(), F_OK), 0) << "nothing of the texts ran";
    EXPECT_GE(gFleet.CountInSudoLog(" tsl desktop " + sessionId + " "), 1u) << gFleet.SudoLog();
    ::kill(std::stoi(pid), SIGKILL);
}

} // namespace
