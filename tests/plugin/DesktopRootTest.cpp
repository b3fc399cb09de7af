// Messages to the desktop of a real login session (TestSession.h) on a real
// X display: Xvfb that admits only the holders of a cookie made with xauth,
// a member of the test user's session carrying DISPLAY and XAUTHORITY. The
// window is looked up with xdotool and its process checked. Needs root.

#include "ActionRequest.h"
#include "DesktopSession.h"
#include "TestSession.h"
#include "Utf.h"
#include "sshlink/SshProcess.h"
#include "ts/local/LocalServer.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iomanip>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string gUserName, gGroupName;
uid_t gUid = 0;
gid_t gGid = 0, gExtraGid = 0;
fs::path gFolder;
std::string gAuthFile;
TDesktopSession* gDesktop = nullptr;
// Set in the test process: no tool may inherit it.
const char kCanary[] = "TSL_DESKTOP_CANARY";

std::string Output(const std::string& Command)
{
    std::string text;
    if (FILE* pipe = ::popen(Command.c_str(), "r")) {
        std::array<char, 512> buffer{};
        size_t n = 0;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            text.append(buffer.data(), n);
        ::pclose(pipe);
    }
    return text;
}

std::string ReadWhole(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string RandomCookie()
{
    std::random_device random;
    std::ostringstream cookie;
    for (int i = 0; i < 4; ++i)
        cookie << std::hex << std::setw(8) << std::setfill('0') << random();
    return cookie.str();
}

// The test user (in a group of its own besides its primary one), the cookie
// it owns, and the display, for the whole run.
class TDesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string tag = "tsldsk" + std::to_string(::getpid());
        gUserName = tag;
        gGroupName = tag + "g";
        ASSERT_EQ(std::system(("groupadd -r " + gGroupName).c_str()), 0);
        ASSERT_EQ(
            std::system(("useradd -M -N -r -G " + gGroupName + " -s /usr/sbin/nologin " + gUserName)
                            .c_str()),
            0);
        const passwd* user = ::getpwnam(gUserName.c_str());
        const group* extra = ::getgrnam(gGroupName.c_str());
        ASSERT_TRUE(user && extra);
        gUid = user->pw_uid;
        gGid = user->pw_gid;
        gExtraGid = extra->gr_gid;
        gFolder = fs::temp_directory_path() / tag;
        fs::create_directories(gFolder);
        fs::permissions(gFolder, fs::perms::owner_all | fs::perms::others_exec);
        gAuthFile = (gFolder / "Xauthority").string();
        gDesktop = new TDesktopSession;
        const std::string started = gDesktop->Start(gAuthFile, RandomCookie());
        ASSERT_EQ(started, "");
        ::setenv("DISPLAY", gDesktop->Display().c_str(), 1);
        // The display is the user's, as one that a session's own X server
        // serves: only then is it taken. Its socket is handed over.
        const std::string socket = "/tmp/.X11-unix/X" + gDesktop->Display().substr(1);
        ASSERT_EQ(::chown(socket.c_str(), gUid, gGid), 0) << socket;
        // The user's own cookie, readable by nobody else.
        ASSERT_EQ(::chown(gAuthFile.c_str(), gUid, gGid), 0);
        ::chmod(gAuthFile.c_str(), 0600);
        ::setenv(kCanary, "1", 1);
    }
    void TearDown() override
    {
        delete gDesktop;
        std::error_code ignored;
        fs::remove_all(gFolder, ignored);
        if (!gUserName.empty())
            std::system(("userdel " + gUserName + " 2>/dev/null").c_str());
        if (!gGroupName.empty())
            std::system(("groupdel " + gGroupName + " 2>/dev/null").c_str());
    }
};

struct TWindow {
    std::string Id;
    pid_t Pid = 0;
};

// Awaits a window whose name holds Token (xdotool's --sync waits for it).
TWindow AwaitWindow(const std::string& Token)
{
    TWindow window;
    std::istringstream ids(Output("timeout 20 xdotool search --sync --name '" + Token + "'"));
    ids >> window.Id;
    if (!window.Id.empty())
        window.Pid =
            std::atoi(Output("xdotool getwindowpid " + window.Id + " 2>/dev/null").c_str());
    return window;
}

std::string WindowName(const TWindow& Window)
{
    std::string name = Output("xdotool getwindowname " + Window.Id);
    if (!name.empty() && name.back() == '\n')
        name.pop_back();
    return name;
}

// The "Name:\tvalues" line of /proc/PID/status, values only.
std::string StatusField(pid_t Pid, const std::string& Name)
{
    std::istringstream status(ReadWhole("/proc/" + std::to_string(Pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(Name + ":", 0) == 0)
            return line.substr(Name.size() + 2);
    return {};
}

std::vector<std::string> NulSeparated(const std::string& Text)
{
    std::vector<std::string> items;
    std::istringstream in(Text);
    std::string item;
    while (std::getline(in, item, '\0'))
        items.push_back(item);
    return items;
}

class DesktopRootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root: makes login sessions, a test user and a display";
    }
    void TearDown() override
    {
        for (pid_t pid : Tools)
            ::kill(pid, SIGKILL);
    }

    std::vector<std::string> Environment() const
    {
        return {"DISPLAY=" + gDesktop->Display(), "XAUTHORITY=" + gAuthFile, "LANG=C.UTF-8",
                "PATH=/usr/bin:/bin"};
    }

    std::string Send(uint32_t SessionId, const std::string& Title, const std::string& Message)
    {
        Request.Clear();
        Request.SetValue(u"SESSION_ID", vantor::Utf8ToUtf16(std::to_string(SessionId)));
        Request.SetValue(u"TITLE", vantor::Utf8ToUtf16(Title));
        Request.SetValue(u"MESSAGE", vantor::Utf8ToUtf16(Message));
        const char* output = nullptr;
        iResult = Request.Execute(u"SEND_MESSAGE", output);
        return output;
    }

    // A window the test ends at its end.
    TWindow Window(const std::string& Token)
    {
        TWindow window = AwaitWindow(Token);
        if (window.Pid > 0)
            Tools.push_back(window.Pid);
        return window;
    }

    vantor::TActionRequest Request{"LocalHost", ts::DefaultProvider()};
    int32_t iResult = -1;
    std::vector<pid_t> Tools;
};

// The window is there when the call has returned (nobody pressed OK), with
// the title, run by the session's user with the user's groups and the
// display's variables alone; the session's terminal got it too.
TEST_F(DesktopRootTest, TheMessageOpensAWindowAsTheSessionsUser)
{
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    {
        TTestSession session(
            gUid, gGid,
            {TMember::CarriesEnvironment, TMember::CarriesEnvironment, TMember::HoldsTerminal},
            ::ptsname(master), Environment());
        ASSERT_TRUE(session.Ready(3));
        const std::string token = "tsl-desktop-" + std::to_string(session.SessionId);
        const std::string answer = Send(session.SessionId, "Notice " + token, "Restart at ten");
        EXPECT_EQ(iResult, 1) << answer;
        const TWindow window = Window(token);
        ASSERT_GT(window.Pid, 0) << "no window on " << gDesktop->Display();
        EXPECT_EQ(WindowName(window), "Notice " + token);
        // One window for the one display that both members carry.
        EXPECT_EQ(Output("xdotool search --name '" + token + "' | wc -l"), "1\n");

        const std::string uid = std::to_string(gUid), gid = std::to_string(gGid);
        EXPECT_EQ(StatusField(window.Pid, "Uid"), uid + "\t" + uid + "\t" + uid + "\t" + uid);
        EXPECT_EQ(StatusField(window.Pid, "Gid"), gid + "\t" + gid + "\t" + gid + "\t" + gid);
        EXPECT_EQ(StatusField(window.Pid, "Groups"),
                  std::to_string(std::min(gGid, gExtraGid)) + " " +
                      std::to_string(std::max(gGid, gExtraGid)) + " ");
        std::vector<std::string> names;
        for (const std::string& variable :
             NulSeparated(ReadWhole("/proc/" + std::to_string(window.Pid) + "/environ")))
            names.push_back(variable.substr(0, variable.find('=')));
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"DISPLAY", "HOME", "LANG", "LOGNAME", "PATH",
                                                   "USER", "XAUTHORITY"}));
        char buffer[256] = {};
        pollfd written{master, POLLIN, 0};
        ASSERT_EQ(::poll(&written, 1, 10000), 1);
        EXPECT_GT(::read(master, buffer, sizeof(buffer) - 1), 0);
        EXPECT_NE(std::string(buffer).find("Restart at ten"), std::string::npos);
    }
    ::close(master);
}

// Title and text that a shell, an option parser or a terminal would act on
// arrive as one argument each, filtered as for terminals; nothing runs.
TEST_F(DesktopRootTest, HostileTitleAndTextAreShownLiterally)
{
    TTestSession session(gUid, gGid, {TMember::CarriesEnvironment}, {}, Environment());
    ASSERT_TRUE(session.Ready(1));
    const std::string token = "tsl-hostile-" + std::to_string(session.SessionId);
    const fs::path made = gFolder / "made";
    const std::string run = "$(touch " + made.string() + ") `touch " + made.string() + "`";
    const std::string title = "--help " + token + " " + run + " \x1b]0;pwned\x07;x";
    const std::string text = "--version\n-e " + run + "\x1b[2J\n<b>bold</b> \\n 'q' \"d\"";
    const std::string answer = Send(session.SessionId, title, text);
    EXPECT_EQ(iResult, 1) << answer;
    const TWindow window = Window(token);
    ASSERT_GT(window.Pid, 0);
    EXPECT_EQ(WindowName(window), "--help " + token + " " + run + " ;x");
    const std::vector<std::string> argv =
        NulSeparated(ReadWhole("/proc/" + std::to_string(window.Pid) + "/cmdline"));
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[1], "--info");
    EXPECT_EQ(argv[2], "--no-markup");
    EXPECT_EQ(argv[3], "--title=--help " + token + " " + run + " ;x");
    EXPECT_EQ(argv[4], "--text=--version\n-e " + run + "\n<b>bold</b> \\n 'q' \"d\"");
    EXPECT_FALSE(fs::exists(made));
}

// The remote script as root on this machine, as a server runs it for a root
// login or in its root step: the window is the user's, made through setpriv.
TEST_F(DesktopRootTest, TheRemoteScriptOpensTheWindowAsTheSessionsUserToo)
{
    TTestSession session(gUid, gGid, {TMember::CarriesEnvironment}, {}, Environment());
    ASSERT_TRUE(session.Ready(1));
    const std::string token = "tsl-script-" + std::to_string(session.SessionId);
    sshlink::TProcessRun run;
    run.Argv = {"sh", "-c", ts::ssh::kRemoteCommand};
    run.Input = ts::ssh::BuildScript(
        ts::ssh::TVerb::Message, session.SessionId,
        {.DesktopTitle = token, .DesktopText = "-x $(id)", .bSnapshotAfter = false});
    sshlink::TProcessResult result;
    ASSERT_TRUE(sshlink::RunProcess(run, result));
    ts::ssh::TAnswer answer;
    ASSERT_EQ(ts::ssh::ParseAnswer(result.Out, answer), ts::ssh::TParse::Answer) << result.Out;
    EXPECT_TRUE(answer.bHasResult);
    EXPECT_EQ(answer.Result, 0u) << result.Err;
    const TWindow window = Window(token);
    ASSERT_GT(window.Pid, 0);
    const std::string uid = std::to_string(gUid);
    EXPECT_EQ(StatusField(window.Pid, "Uid"), uid + "\t" + uid + "\t" + uid + "\t" + uid);
    EXPECT_EQ(StatusField(window.Pid, "Groups"), std::to_string(std::min(gGid, gExtraGid)) + " " +
                                                     std::to_string(std::max(gGid, gExtraGid)) +
                                                     " ");
    const std::vector<std::string> argv =
        NulSeparated(ReadWhole("/proc/" + std::to_string(window.Pid) + "/cmdline"));
    EXPECT_EQ(argv.back(), "--text=-x $(id)");
}

// Each case on a server of the test's own configuration.
class DesktopConfigTest : public DesktopRootTest {
protected:
    bool SendThrough(const ts::TLocalConfig& Config, uint32_t SessionId, const std::string& Title,
                     uint32_t& Error)
    {
        uint32_t openError = 0;
        std::unique_ptr<ts::TServer> server = ts::OpenLocalServer(Config, openError);
        EXPECT_TRUE(server);
        const bool sent = server->SendMessage(SessionId, Title, "text");
        Error = server->LastError();
        return sent;
    }
};

// The tools in their order: without zenity and kdialog, xmessage shows it,
// the text on its standard input; without any, the session's desktop gets
// the code of its own, as it does next to a terminal that is not ours.
TEST_F(DesktopConfigTest, ToolsInTheirOrderAndTheCodeWhenThereIsNone)
{
    const fs::path only = gFolder / "xmessage-only", none = gFolder / "no-tools";
    fs::create_directories(only);
    fs::create_directories(none);
    fs::create_symlink("/usr/bin/xmessage", only / "xmessage");
    ts::TLocalConfig config;
    TTestSession session(gUid, gGid, {TMember::CarriesEnvironment}, {}, Environment());
    ASSERT_TRUE(session.Ready(1));
    const std::string token = "tsl-xmessage-" + std::to_string(session.SessionId);
    uint32_t error = 0;

    config.Desktop.ToolDirectories = {none.string(), only.string()};
    EXPECT_TRUE(SendThrough(config, session.SessionId, token, error)) << error;
    const TWindow window = Window(token);
    ASSERT_FALSE(window.Id.empty());
    EXPECT_EQ(WindowName(window), token);

    config.Desktop.ToolDirectories = {none.string()};
    EXPECT_FALSE(SendThrough(config, session.SessionId, token, error));
    EXPECT_EQ(error, ENOMEDIUM);
}

// A display that refuses the tool (no cookie) is a failure, not a success.
TEST_F(DesktopConfigTest, ADisplayThatRefusesTheWindowIsAFailure)
{
    TTestSession session(gUid, gGid, {TMember::CarriesEnvironment}, {},
                         {"DISPLAY=" + gDesktop->Display(), "XAUTHORITY=/nonexistent"});
    ASSERT_TRUE(session.Ready(1));
    uint32_t error = 0;
    EXPECT_FALSE(SendThrough(ts::TLocalConfig(), session.SessionId, "refused", error));
    EXPECT_EQ(error, EHOSTDOWN);
}

std::string Executable(const fs::path& Path, const std::string& Text)
{
    std::ofstream(Path) << Text;
    fs::permissions(Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    return Path.string();
}

// Reset of an X2Go session is X2Go's own suspend, run as the session's user;
// the agent runs on. x2goserver is not installed here: a stand-in
// x2gosuspend-session notes how it was run, by the local provider and by
// the remote script as root (its root step), and the agent is a script of
// that name with the command line x2gostartagent gives it.
TEST_F(DesktopConfigTest, AnX2GoSessionIsSuspendedByItsOwnToolAsItsUser)
{
    const fs::path tools = gFolder / "x2go-tools", none = gFolder / "x2go-none",
                   notes = gFolder / "x2go-notes";
    for (const fs::path& folder : {tools, none, notes})
        fs::create_directories(folder);
    fs::permissions(notes, fs::perms::all);
    const std::string record = (notes / "record").string();
    Executable(tools / "x2gosuspend-session",
               "#!/bin/sh\necho \"$(id -u) $(id -G) $# $1 HOME=$HOME PATH=$PATH\" >>" + record +
                   "\n");
    const std::string agent =
        Executable(gFolder / "x2goagent", "#!/bin/sh\nwhile :; do sleep 1; done\n");
    const std::string name = "tsl-50-1700000000_stDMATE_dp24";
    TTestSession session(gUid, gGid, {TMember::RunsProgram}, {}, {},
                         {agent, "-D", "-auth", "/nonexistent", "-name", "X2GO-" + name, ":50"});
    ASSERT_TRUE(session.Ready(1));
    const std::string groups =
        std::to_string(std::min(gGid, gExtraGid)) + " " + std::to_string(std::max(gGid, gExtraGid));
    const std::string expected = std::to_string(gUid) + " " + groups + " 1 " + name +
                                 " HOME=" + ::getpwuid(gUid)->pw_dir +
                                 " PATH=/usr/local/bin:/usr/bin:/bin\n";

    ts::TLocalConfig config;
    config.Desktop.ToolDirectories = {tools.string()};
    uint32_t error = 0;
    std::unique_ptr<ts::TServer> server = ts::OpenLocalServer(config, error);
    ASSERT_TRUE(server);
    EXPECT_TRUE(server->DisconnectSession(session.SessionId)) << server->LastError();
    EXPECT_EQ(ReadWhole(record), expected);
    EXPECT_TRUE(!IsGone(session.Member(0))) << "the agent was signalled";

    config.Desktop.ToolDirectories = {none.string()};
    server = ts::OpenLocalServer(config, error);
    EXPECT_FALSE(server->DisconnectSession(session.SessionId));
    EXPECT_EQ(server->LastError(), uint32_t(ENOMEDIUM)) << "without x2goserver";

    sshlink::TProcessRun run;
    run.Argv = {"sh", "-c", ts::ssh::kRemoteCommand};
    run.Input = ts::ssh::BuildScript(ts::ssh::TVerb::Disconnect, session.SessionId,
                                     {.bSnapshotAfter = false, .ToolPath = tools.string()});
    sshlink::TProcessResult result;
    ASSERT_TRUE(sshlink::RunProcess(run, result));
    ts::ssh::TAnswer answer;
    ASSERT_EQ(ts::ssh::ParseAnswer(result.Out, answer), ts::ssh::TParse::Answer) << result.Out;
    EXPECT_EQ(answer.Result, 0u) << result.Err;
    EXPECT_EQ(ReadWhole(record), expected + expected) << "the remote script";
    EXPECT_TRUE(!IsGone(session.Member(0))) << "the agent was signalled";
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::geteuid() == 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        ::testing::AddGlobalTestEnvironment(new TDesktopEnvironment);
    }
    return RUN_ALL_TESTS();
}
