// The sudo path of the remote script: the root code's own checks run by
// this machine's sh, and the script against a stand-in sudo on PATH that
// records how it was called and what it read on standard input.

#include "FakeProc.h"
#include "sshlink/SshProcess.h"
#include "ts/DesktopPlace.h"
#include "ts/TerminalMessage.h"
#include "ts/local/TerminalWrite.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sstream>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ts::ssh;
using namespace sshlink;

namespace {

// Runs Code with sh, the arguments after it as $1...; its output.
std::string RunSh(const std::string& Code, const std::vector<std::string>& Arguments = {})
{
    TProcessRun run;
    run.Argv = {"sh", "-c", Code, "tsl"};
    run.Argv.insert(run.Argv.end(), Arguments.begin(), Arguments.end());
    TProcessResult result;
    EXPECT_TRUE(RunProcess(run, result));
    return result.Out;
}

// What the script puts before the root code on root's standard input.
std::string Texts(const std::string& Text, const std::string& Title = {},
                  const std::string& Body = {})
{
    return "tsl_text='" + Text + "'\ntsl_dtitle='" + Title + "'\ntsl_dtext='" + Body + "'\n";
}

// The command of every sudo run: it takes the code from standard input.
const char kGate[] = "echo tsl-run; IFS= read -r tsl_l; [ \"$tsl_l\" = tsl-code ] && exec sh -s -- "
                     "\"$@\"; echo \"T 22\"";

// Runs the loop of Code on Input; what it answered.
std::string RunLoop(const std::string& Code, const std::string& Input)
{
    TProcessRun run;
    run.Argv = {"sh", "-c", Code, "tsl", "loop"};
    run.Input = Input;
    run.TimeoutMs = 20000;
    TProcessResult result;
    EXPECT_TRUE(RunProcess(run, result));
    return result.Out;
}

// A child that waits for a signal; it shares the test's session.
pid_t Sleeper()
{
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    return child;
}

TEST_F(FakeProc, RootCodeComputesTheSessionsTheListingShows)
{
    MakeVariedTable();
    TAnswer listing;
    ASSERT_NO_FATAL_FAILURE(ScriptSnapshot(listing));
    std::map<std::string, std::string> listed;
    for (const TRemoteProcess& p : listing.Processes)
        listed[std::to_string(p.ProcessId)] = std::to_string(p.SessionId);

    // Every process the root code finds alive, with its session; "-" for
    // one it takes as gone.
    const std::string out = RunSh(RootChecks(sRoot) + R"(
for d in "$tsl_proc"/*; do
	if tsl_sid "${d##*/}"; then echo "${d##*/} $tsl_s"; else echo "${d##*/} -"; fi
done)");
    std::istringstream lines(out);
    std::string pid, session;
    size_t seen = 0;
    while (lines >> pid >> session) {
        ++seen;
        auto found = listed.find(pid);
        if (session == "-")
            EXPECT_EQ(found, listed.end()) << pid << " is listed";
        else if (found == listed.end())
            ADD_FAILURE() << pid << " is not listed, yet the root code acts on it";
        else
            EXPECT_EQ(session, found->second) << pid;
    }
    EXPECT_EQ(seen, 18u) << out;
    EXPECT_EQ(listed["102"], "7");
    EXPECT_EQ(listed["112"], "42");
    EXPECT_EQ(listed["113"], "0");
    EXPECT_EQ(listed["114"], "0");
    EXPECT_EQ(listed["115"], "3221225475");
}

// The time-out watch of a sudo run or a terminal write is ended as soon as
// its command is done, often while it is still starting its sleep: no sleep
// may outlive it, or it keeps a session of the caller's alive in listings.
TEST(ScriptWatch, AnEndedWatchLeavesNoSleepBehind)
{
    const std::string code = RootCode("/proc");
    // Everything before the block of the loop and the steps.
    const std::string helpers = code.substr(0, code.rfind("\n{\n") + 1);
    const std::string out = RunSh(helpers + R"(
i=0
while [ $i -lt 300 ]; do tsl_watch 2147483647 TERM 41; tsl_unwatch; i=$((i + 1)); done
echo done)");
    ASSERT_EQ(out, "done\n");
    // A watch still ending shows its sleep for a moment; a sleep left behind
    // lives its 41 seconds.
    auto isSleep = [](const std::string& Pid) {
        return ReadFile("/proc/" + Pid + "/cmdline") == std::string("sleep\0"
                                                                    "41\0",
                                                                    9);
    };
    std::vector<std::string> left;
    DIR* proc = ::opendir("/proc");
    ASSERT_TRUE(proc);
    while (dirent* entry = ::readdir(proc)) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") == std::string::npos && isSleep(pid))
            left.push_back(pid);
    }
    ::closedir(proc);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::erase_if(left, [&](const std::string& Pid) { return !isSleep(Pid); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (const std::string& pid : left)
        ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " sleeps left of 300 watches";
}

TEST(RootCode, NamesTerminalsAsTheLocalProviderDoes)
{
    const uint32_t numbers[] = {0,
                                makedev(136, 0),
                                makedev(136, 7),
                                makedev(137, 3),
                                makedev(143, 255),
                                makedev(136, 300),
                                makedev(4, 0),
                                makedev(4, 1),
                                makedev(4, 63),
                                makedev(4, 64),
                                makedev(4, 70),
                                makedev(5, 1),
                                makedev(144, 0)};
    std::string code = RootChecks("/proc") + R"(
for n in "$@"; do if tsl_tty "$n"; then echo "$tsl_t"; else echo -; fi; done)";
    std::vector<std::string> arguments;
    std::string expected;
    for (uint32_t number : numbers) {
        // The kernel's tty_nr packs the device as /proc/PID/stat shows it.
        const uint32_t major = ::major(number), minor = ::minor(number);
        const uint32_t ttyNr = (minor & 0xFF) | (major << 8) | ((minor & ~0xFFu) << 12);
        arguments.push_back(std::to_string(ttyNr));
        const std::string path = ts::TerminalPath(ttyNr);
        expected += (path.empty() ? "-" : path) + "\n";
    }
    EXPECT_EQ(RunSh(code, arguments), expected);
}

// The message reaches root as octal escapes only: what the plug-in builds
// always passes, and nothing that could be code or drive a terminal does.
TEST(RootCode, TakesTextOnlyAsPlainEscapes)
{
    const std::string code = RootChecks("/proc") + R"(
for t in "$@"; do if tsl_plain "$t"; then echo y; else echo n; fi; done)";
    const std::string hostile[] = {
        "\x1b]0;owned\x07 \x1b[2J\u009b"
        "31m\u0090q\u009c $(id) `id` '\"\\",
        "a\tb\r\nc\x7f\u0085\u00e9\u20ac\U0001F600",
        "",
    };
    std::vector<std::string> accepted;
    for (const std::string& text : hostile)
        accepted.push_back(OctalEscape(ts::BuildTerminalMessage(text, text)));
    accepted.push_back(OctalEscape("\r\nplain line\n"));
    accepted.push_back("");
    std::string all;
    for (size_t i = 0; i < std::size(accepted); ++i)
        all += "y\n";
    EXPECT_EQ(RunSh(code, accepted), all);
    const std::string refused[] = {
        OctalEscape("\x1b[2J"),
        OctalEscape("bell\x07"),
        OctalEscape("tab\t"),
        OctalEscape(std::string(1, '\0')),
        OctalEscape("\x7f"),
        OctalEscape("\xc2\x9b"
                    "31m"),
        "hello",
        "$(id)",
        "\\0101x",
        "\\0101\\01",
        "\\01011",
        "\\0400",
        "\\1101",
        "\\0101\\",
        "0101",
        "\\\\0101",
    };
    for (const std::string& text : refused)
        EXPECT_EQ(RunSh(code, {text}), "n\n") << text;
}

// True when Child ended by Signal within ten seconds; ends it otherwise.
bool EndedBy(pid_t Child, int Signal)
{
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (::waitpid(Child, &status, WNOHANG) == Child)
            return WIFSIGNALED(status) && WTERMSIG(status) == Signal;
        ::usleep(10000);
    }
    ::kill(Child, SIGKILL);
    ::waitpid(Child, &status, 0);
    return false;
}

// The root code refuses every argument it is not meant to take and then
// does nothing; it acts on a process only while that is in the session.
// Real children of the test stand in a /proc of its making as session 9.
TEST_F(FakeProc, RootStepsCheckTheirArgumentsAndTheSessionThemselves)
{
    const pid_t child = Sleeper();
    const std::string pid = std::to_string(child);
    Process(pid, "sleep", 0x400100, "9", "0::/\n", "1000");
    const std::string me = std::to_string(::getpid());
    const std::string code = RootCode(sRoot);
    const std::string hi = Texts(OctalEscape("hi")),
                      desk = Texts("", OctalEscape("t"), OctalEscape("x"));
    struct {
        const char* sName;
        std::vector<std::string> Arguments;
        const char* sAnswer;
        std::string Texts; // before the code
    } const cases[] = {
        {"no step", {}, "T 22\n", ""},
        {"unknown step", {"shell", pid}, "T 22\n", ""},
        {"kill without session", {"kill", pid}, "T 22\n", ""},
        {"kill of 0", {"kill", "0", "-"}, "T 22\n", ""},
        {"kill of -1", {"kill", "-1", "-"}, "T 22\n", ""},
        {"kill of a process group id", {"kill", "2147483648", "-"}, "T 22\n", ""},
        {"kill with leading zero", {"kill", "0" + pid, "-"}, "T 22\n", ""},
        {"kill of two", {"kill", pid + " " + pid, "-"}, "T 22\n", ""},
        {"kill of code", {"kill", "$(kill " + pid + ")", "-"}, "T 22\n", ""},
        {"kill with a bad session", {"kill", pid, "x"}, "T 22\n", ""},
        {"kill in another session", {"kill", pid, "8"}, "T 3\n", ""},
        {"kill in the system session", {"kill", pid, "0"}, "T 3\n", ""},
        {"hang-up of session 0", {"disconnect", "0", me, pid}, "T 22\n", ""},
        {"hang-up without caller", {"disconnect", "9"}, "T 22\n", ""},
        {"hang-up in another session", {"disconnect", "8", me, pid}, "T 3\n", ""},
        {"hang-up of the caller", {"disconnect", "9", pid, pid}, "T 3\n", ""},
        {"hang-up of a bad id", {"disconnect", "9", me, "-" + pid}, "T 3\n", ""},
        {"log-off in another session", {"logoff", "8", me, pid}, "T 3\n", ""},
        {"message as text", {"message", "9", pid}, "T 22\n", Texts("hello")},
        {"message with an escape", {"message", "9", pid}, "T 22\n", Texts(OctalEscape("\x1b[2J"))},
        {"message without a session", {"message"}, "T 22\n", hi},
        {"message in another session", {"message", "8", pid}, "T 3\n", hi},
        {"message without a terminal", {"message", "9", pid}, "T 6\n", hi},
        {"desktop of the system session", {"desktop", "0", pid}, "T 22\n", desk},
        {"desktop text as text", {"desktop", "9", pid}, "T 22\n", Texts("", "t", "$(id)")},
        {"desktop title with an escape",
         {"desktop", "9", pid},
         "T 22\n",
         Texts("", OctalEscape("\x1b]0;x\x07"), OctalEscape("x"))},
        {"desktop in another session", {"desktop", "8", pid}, "T 6\n", desk},
        {"desktop without a display", {"desktop", "9", pid}, "T 6\n", desk},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunSh(c.Texts + code, c.Arguments), c.sAnswer) << c.sName;
        EXPECT_EQ(::kill(child, 0), 0) << c.sName;
    }
    EXPECT_EQ(RunSh(code, {"disconnect", "9", me, pid}), "T 0\n");
    EXPECT_TRUE(EndedBy(child, SIGHUP));

    const pid_t second = Sleeper();
    Process(std::to_string(second), "sleep", 0x400100, "9", "0::/\n", "1000");
    EXPECT_EQ(RunSh(code, {"kill", std::to_string(second), "9"}), "T 0\n");
    EXPECT_TRUE(EndedBy(second, SIGKILL));
    std::system(("rm -rf '" + sRoot + "/" + std::to_string(second) + "'").c_str());
    EXPECT_EQ(RunSh(code, {"kill", std::to_string(second), "-"}), "T 3\n") << "gone";
}

// The loop of the root code (one run for the kills of a run of requests)
// takes only "kill PID SESSION|-" lines it would take as the kill step's
// arguments: any other line is answered 22 and ends the loop, so the kill
// after it is never read. A real child of the test stands in a /proc of its
// making as session 9.
TEST_F(FakeProc, RootLoopRefusesEveryLineButAPlainKillAndEndsThere)
{
    const pid_t child = Sleeper();
    const std::string pid = std::to_string(child);
    Process(pid, "sleep", 0x400100, "9", "0::/\n", "1000");
    const std::string code = LoopCode({}, sRoot);
    const std::string kill = "kill " + pid + " 9\n";
    auto loop = [&](const std::string& Input) { return RunLoop(code, Input); };
    const char* const forged[] = {
        "",
        "kill ",
        "kill 5",
        "kill 5 - x",
        "kill  5 -",
        "kill 5  -",
        "kill 5 - ",
        " kill 5 -",
        "KILL 5 -",
        "shell 5 -",
        "kill 05 -",
        "kill 0 -",
        "kill -1 -",
        "kill -5 -",
        "kill 2147483648 -",
        "kill 99999999999 -",
        "kill 5 x",
        "kill 5 09",
        "kill 5 4294967295",
        "kill 5 -5",
        "kill 5 --",
        "kill 5\t-",
        "kill 5 -\r",
        "kill $(id) -",
        "kill 5;id -",
        "kill 5 9;id",
        "kill 5 `id`",
        "kill 1234567890123456789012345678901234567890123456789012345678901234567890 -",
        "kill 5 0000000000000000000000000000000000000000000000000000000000000009",
    };
    for (const char* line : forged) {
        EXPECT_EQ(loop(std::string(line) + "\n" + kill), "tsl-loop\nT 22\n") << '"' << line << '"';
        EXPECT_EQ(::kill(child, 0), 0) << '"' << line << '"';
    }
    // A line without its end is not taken either.
    EXPECT_EQ(loop("kill " + pid + " 9"), "tsl-loop\n");
    EXPECT_EQ(::kill(child, 0), 0);
    // The right lines: another session is refused and the loop goes on; the
    // caller (above the loop) is never taken; the process in its session is.
    EXPECT_EQ(loop("kill " + pid + " 8\nkill " + std::to_string(::getpid()) + " -\n" + kill),
              "tsl-loop\nT 3\nT 35\nT 0\n");
    EXPECT_TRUE(EndedBy(child, SIGKILL));
}

// The session verbs of the loop run their root step on the processes that
// "pids" lines before them named, each checked by the step as ever: another
// session's process is left alone, the loop's caller is never a target, its
// own session is never ended, and a verb or "pids" line in any other than its
// exact form is answered 22 and ends the loop. Real children of the test
// stand in a /proc of its making; the test itself is in session 77.
TEST_F(FakeProc, RootLoopRunsSessionVerbsOnTheProcessesItChecks)
{
    const pid_t a = Sleeper(), b = Sleeper(), c = Sleeper();
    // In session 8 too, deaf to SIGTERM, and started after the listing that
    // named the others: the log-off's late KILL finds it all the same.
    const pid_t d = ::fork();
    if (d == 0) {
        ::signal(SIGTERM, SIG_IGN);
        ::pause();
        ::_exit(0);
    }
    const std::string pa = std::to_string(a), pb = std::to_string(b), pc = std::to_string(c),
                      pd = std::to_string(d);
    Process(pa, "sleep", 0x400100, "9", "0::/\n", "1000");
    Process(pb, "sleep", 0x400100, "9", "0::/\n", "1000");
    Process(pc, "sleep", 0x400100, "8", "0::/\n", "1000");
    Process(pd, "deaf", 0x400100, "8", "0::/\n", "1000");
    const std::string me = std::to_string(::getpid());
    Process(me, "tests", 0x400100, "77", "0::/\n", "1000");
    const std::string code = LoopCode({"hi", "t", "x"}, sRoot, "/usr/local/bin:/usr/bin:/bin",
                                      sRoot + "/x11", sRoot + "/no-logind");
    auto loop = [&](const std::string& Input) { return RunLoop(code, Input); };
    EXPECT_EQ(loop("pids " + pa + " " + pc + " " + me + "\nmessage 9\n" + // no terminal, no display
                   "pids " + pc + "\nmessage 9\n" +                       // none in the session
                   "pids " + me + "\nlogoff 77\n" +                       // the caller's own
                   "pids " + pa + "\ndisconnect 0\n" +                    // the system's
                   "pids " + pa + " " + pc + "\ndisconnect 9\n" + "pids " + pb + " " + pc +
                   "\nlogoff 8\n" + "logoff 9\n"), // no process named: nothing to do without logind
              "tsl-loop\nT 6\nT 3\nT 35\nT 1\nT 0\nT 0\nT 3\n");
    EXPECT_TRUE(EndedBy(a, SIGHUP));
    EXPECT_TRUE(EndedBy(c, SIGTERM));
    // Gone before the late KILL looks (two seconds on): their numbers may
    // pass to other processes.
    std::system(("rm -rf '" + sRoot + "/" + pa + "' '" + sRoot + "/" + pc + "'").c_str());
    EXPECT_TRUE(EndedBy(d, SIGKILL));
    std::system(("rm -rf '" + sRoot + "/" + pd + "'").c_str());
    EXPECT_EQ(::kill(b, 0), 0);

    const std::string kill = "kill " + pb + " 9\n";
    const std::string forged[] = {
        "pids",
        "pids ",
        "pids 0",
        "pids 05",
        "pids -5",
        "pids 5  6",
        "pids 5 6 ",
        " pids 5",
        "pids 5\t6",
        "pids 2147483648",
        "pids 5;id",
        "pids $(id)",
        "PIDS 5",
        "pids " + std::string(600, '5'),
        "pids " +
            [] {
                std::string many = "5";
                while (many.size() < 600)
                    many += " 5";
                return many;
            }(),
        "logoff",
        "logoff ",
        "logoff x",
        "logoff 09",
        "logoff 9 9",
        "logoff -1",
        "logoff 4294967295",
        "logoff 9\r",
        "message 9;id",
        "disconnect  9",
        "desktop 9",
        "xrdpreset 9",
        "x2gosuspend 9",
    };
    for (const std::string& line : forged) {
        EXPECT_EQ(loop(line + "\n" + kill), "tsl-loop\nT 22\n") << '"' << line << '"';
        EXPECT_EQ(::kill(b, 0), 0) << '"' << line << '"';
    }
    EXPECT_EQ(loop("pids " + pb + "\nlogoff 9\n"), "tsl-loop\nT 0\n");
    EXPECT_TRUE(EndedBy(b, SIGTERM));
    std::system(("rm -rf '" + sRoot + "/" + pb + "'").c_str());
}

// Between the check of a process and its signal its number may pass to
// another process: the root steps read its start time before the check and
// again right before the signal, and leave it when that changed. Here the
// check's read of sessionid (a FIFO) lets the test put a later start into
// stat, as if the process had ended and a new one taken its number.
TEST_F(FakeProc, RootStepsLeaveAProcessWhoseNumberPassedOnDuringTheCheck)
{
    const pid_t child = Sleeper();
    const std::string pid = std::to_string(child), dir = sRoot + "/" + pid;
    const std::string me = std::to_string(::getpid());
    const std::string code = RootCode(sRoot);
    const std::vector<std::string> steps[] = {{"kill", pid, "9"}, {"disconnect", "9", me, pid}};
    for (const std::vector<std::string>& step : steps) {
        std::system(("rm -rf '" + dir + "'").c_str());
        Process(pid, "sleep", 0x400100, "", "0::/\n", "1000");
        ASSERT_EQ(::mkfifo((dir + "/sessionid").c_str(), 0644), 0);
        std::thread reuse([&] {
            const int fifo = ::open((dir + "/sessionid").c_str(), O_WRONLY | O_CLOEXEC);
            std::string stat = ReadFile(dir + "/stat");
            stat.replace(stat.find(" 100 "), 5, " 200 ");
            Put(dir + "/stat.new", stat);
            ::rename((dir + "/stat.new").c_str(), (dir + "/stat").c_str());
            EXPECT_EQ(::write(fifo, "9", 1), 1);
            ::close(fifo);
        });
        EXPECT_EQ(RunSh(code, step), "T 3\n") << step[0];
        // Should the check never have read it, the writer is let go.
        const int reader = ::open((dir + "/sessionid").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        reuse.join();
        ::close(reader);
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << step[0] << ": signalled";
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// The script against a stand-in sudo on PATH. The script must meet a
// process it may not signal: as root it runs as nobody; either way its
// target is process 1 of a /proc of the test's making (session 9), which
// the real kill refuses to touch, and the stand-in never runs a thing as
// root.
class StandInSudo : public FakeProc {
protected:
    void SetUp() override
    {
        FakeProc::SetUp();
        if (::geteuid() != 0 && ::kill(1, 0) == 0)
            GTEST_SKIP() << "process 1 is ours: no process here refuses our signals";
        sDir = sRoot + "-sudo";
        ASSERT_EQ(::mkdir(sDir.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((sDir + "/bin").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((sDir + "/tools").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((sDir + "/calls").c_str(), 0777), 0);
        ::chmod((sDir + "/calls").c_str(), 0777);
        // What the script needs, without sudo.
        for (const char* tool : {"sh", "awk", "id", "sleep", "cat", "mkdir", "env", "cmp", "dd",
                                 "tr", "ls", "mktemp", "mkfifo", "rm"}) {
            const std::string path = RunSh(std::string("command -v ") + tool);
            ASSERT_FALSE(path.empty()) << tool;
            ASSERT_EQ(::symlink(path.substr(0, path.size() - 1).c_str(),
                                (sDir + "/tools/" + tool).c_str()),
                      0);
        }
        WriteStandIn();
        Process("1", "init", 0x400100, "9", "0::/\n", "0");
    }
    void TearDown() override
    {
        std::system(("rm -rf '" + sDir + "'").c_str());
        FakeProc::TearDown();
    }

    // The stand-in: each call gets a folder with its arguments (each ended by NUL),
    // standard input (all of it, as offered) and environment, then it
    // answers as the file "mode" says, like sudo under such a rule.
    void WriteStandIn()
    {
        std::ofstream out(sDir + "/bin/sudo");
        out << "#!/bin/sh\nD='" << sDir << R"('
i=1
while ! mkdir "$D/calls/$i" 2>/dev/null; do i=$((i + 1)); done
C=$D/calls/$i
printf '%s\000' "$@" >"$C/args"
env >"$C/env"
# With -S it reads the password alone, its first line, as sudo does.
case " $* " in
*" -S "*) IFS= read -r pw; printf '%s\n' "$pw" >"$C/input" ;;
*) cat >"$C/input" ;;
esac
mode=$(cat "$D/mode")
asks=0
case $1 in -n) asks=1 ;; esac
required() { echo "sudo: a password is required" >&2; exit 1; }
case $mode in
rule) echo "T 0" ;;
run) while [ "$1" != -- ]; do shift; done; shift; exec "$@" <"$C/input" ;;
hang) exec sleep 600 ;;
password)
	[ $asks = 1 ] && required
	if cmp -s "$C/input" "$D/expected"; then echo "T 0"; exit 0; fi
	printf 'Sorry, try again.\n\nsudo: no password was provided\nsudo: 1 incorrect password attempt\n' >&2
	exit 1 ;;
sudoers) [ $asks = 1 ] && required; echo "u is not in the sudoers file." >&2; exit 1 ;;
command)
	[ $asks = 1 ] && required
	echo "Sorry, user u is not allowed to execute '/usr/bin/sh -c x' as root on h." >&2
	exit 1 ;;
esac
)";
        out.close();
        ::chmod((sDir + "/bin/sudo").c_str(), 0755);
    }

    struct TCall {
        std::vector<std::string> Arguments;
        std::string Input, Environment;
    };

    std::vector<TCall> Calls() const
    {
        std::vector<TCall> calls;
        for (int i = 1;; ++i) {
            const std::string folder = sDir + "/calls/" + std::to_string(i);
            if (::access(folder.c_str(), F_OK) != 0)
                break;
            TCall call;
            std::istringstream args(ReadFile(folder + "/args"));
            for (std::string argument; std::getline(args, argument, '\0');)
                call.Arguments.push_back(argument);
            call.Input = ReadFile(folder + "/input");
            call.Environment = ReadFile(folder + "/env");
            calls.push_back(std::move(call));
        }
        return calls;
    }

    // The script for Verb on Id, with sudo standing in as Mode says (none:
    // no sudo on PATH); the command's result code.
    uint32_t Run(TVerb Verb, uint32_t Id, const char* Mode, TScriptOptions Options = {})
    {
        std::system(("rm -rf '" + sDir + "/calls'/*").c_str());
        std::ofstream(sDir + "/mode") << (Mode ? Mode : "");
        Options.ProcRoot = sRoot;
        sXDir = sDir + "/x11";
        Options.XSocketDir = sXDir;
        Options.SelfPid = 999999; // not in the table: no session is ours
        Options.bSnapshotAfter = false;
        TProcessRun run;
        if (::geteuid() == 0)
            run.Argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        run.Argv.insert(run.Argv.end(), {"sh", "-c", kRemoteCommand});
        run.ExtraEnv = {"PATH=" + sDir + (Mode ? "/bin:" + sDir + "/tools" : "/tools")};
        run.Input = BuildScript(Verb, Id, Options);
        TProcessResult result;
        EXPECT_TRUE(RunProcess(run, result));
        TAnswer answer;
        EXPECT_EQ(ParseAnswer(result.Out, answer), TParse::Answer) << result.Out << result.Err;
        EXPECT_TRUE(answer.bHasResult) << result.Out << result.Err;
        return answer.Result;
    }

    std::vector<std::string> RootCall(const char* Flags, std::vector<std::string> Step) const
    {
        std::vector<std::string> call;
        std::istringstream flags(Flags);
        for (std::string flag; flags >> flag;)
            call.push_back(flag == "''" ? "" : flag);
        call.insert(call.end(), {"--", "sh", "-c", kGate, "tsl"});
        call.insert(call.end(), Step.begin(), Step.end());
        return call;
    }

    // The standard input of a sudo run without password: the texts, then the code.
    std::string RootInput(const std::string& Texts) const
    {
        return "tsl-code\n" + Texts + RootCode(sRoot, TScriptOptions().ToolPath, sDir + "/x11") +
               "\n";
    }

    std::string sDir, sXDir;
};

// Quotes, a dollar, a semicolon, a backslash, blanks and more than ASCII:
// the password must arrive byte for byte.
const char kPassword[] = "p'w\"$(id);`x` \\ \xc3\xa9!";

bool HoldsPassword(const std::vector<std::string>& Texts)
{
    for (const std::string& text : Texts)
        if (text.find(kPassword) != std::string::npos || text.find("(id);") != std::string::npos)
            return true;
    return false;
}

TEST_F(StandInSudo, ARuleWithoutPasswordIsAskedOnceWithTheCodeAlone)
{
    EXPECT_EQ(Run(TVerb::Kill, 1, "rule", {.Session = 9, .SudoPassword = kPassword}), 0u);
    const std::vector<TCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arguments, RootCall("-n", {"kill", "1", "9"}));
    EXPECT_EQ(calls[0].Input, RootInput(Texts("")));
    EXPECT_FALSE(HoldsPassword({calls[0].Environment}));
}

TEST_F(StandInSudo, ThePasswordGoesOnceAsOneLineOnStandardInputOnly)
{
    std::ofstream(sDir + "/expected") << kPassword << "\n";
    EXPECT_EQ(Run(TVerb::Kill, 1, "password", {.SudoPassword = kPassword}), 0u);
    const std::vector<TCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Arguments, RootCall("-n", {"kill", "1", "-"}));
    EXPECT_EQ(calls[0].Input, RootInput(Texts("")));
    EXPECT_EQ(calls[1].Arguments, RootCall("-k -S -p ''", {"kill", "1", "-"}));
    EXPECT_EQ(calls[1].Input, std::string(kPassword) + "\n") << "one line, the password";
    EXPECT_FALSE(HoldsPassword({calls[0].Input}));
    for (const TCall& call : calls) {
        EXPECT_FALSE(HoldsPassword(call.Arguments));
        EXPECT_FALSE(HoldsPassword({call.Environment}));
    }
}

// Each refusal of sudo has its own code; a password is offered at most once.
TEST_F(StandInSudo, EachRefusalOfSudoHasItsOwnCode)
{
    std::ofstream(sDir + "/expected") << "the right one\n";
    struct {
        const char* sName;
        const char* sMode; // null: no sudo on the server
        const char* sPassword;
        uint32_t iCode;
        size_t iCalls;
    } const cases[] = {
        {"no sudo", nullptr, kPassword, kSudoMissing, 0},
        {"a password is needed, none was given", "password", "", kSudoNeedsPassword, 1},
        {"wrong password", "password", kPassword, kSudoWrongPassword, 2},
        {"not in the sudoers file", "sudoers", kPassword, kSudoNotAllowed, 2},
        {"not allowed to run it", "command", kPassword, kSudoNotAllowed, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(TVerb::Kill, 1, c.sMode, {.SudoPassword = c.sPassword}), c.iCode) << c.sName;
        EXPECT_EQ(Calls().size(), c.iCalls) << c.sName;
    }
}

TEST_F(StandInSudo, ASudoThatHangsIsEndedInBoundedTime)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(TVerb::Kill, 1, "hang", {.SudoTimeoutSeconds = 1}), uint32_t(ETIMEDOUT));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// Through the stand-in that runs what it is given (as the caller, so the
// kill itself is refused): the root code checks the session itself.
TEST_F(StandInSudo, TheRootCodeReceivesItsArgumentsWholeAndChecksThem)
{
    EXPECT_EQ(Run(TVerb::Kill, 1, "run", {.Session = 8}), 3u) << "fake session 9";
    EXPECT_EQ(Run(TVerb::Kill, 1, "run", {.Session = 9}), uint32_t(EPERM));
    EXPECT_EQ(Run(TVerb::Disconnect, 9, "run"), uint32_t(EPERM));
    const std::vector<TCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arguments, RootCall("-n", {"disconnect", "9", "999999", "1"}));
    EXPECT_EQ(Run(TVerb::Logoff, 9, "rule"), 0u);
    EXPECT_EQ(Calls()[0].Arguments, RootCall("-n", {"logoff", "9", "999999", "1"}));
}

// Every ssh login holds a process of root's (sshd's privileged half): a
// session whose own processes took the signal from us is ended without sudo,
// which would otherwise be asked (and, without rights, refuse) on every
// log-off of one's own session.
TEST_F(StandInSudo, ASessionThatTookTheSignalFromUsNeedsNoSudo)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    Process(std::to_string(child), "ours", 0x400100, "9", "0::/\n", "0");
    EXPECT_EQ(Run(TVerb::Disconnect, 9, "rule"), 0u);
    EXPECT_TRUE(Calls().empty());
    int status = 0;
    ::kill(child, SIGKILL); // had the hang-up not reached it
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
}

// A terminal the script may not write goes to root with the text as one
// argument of escapes, or, too long for one, is refused with E2BIG before
// sudo is asked.
TEST_F(StandInSudo, AnotherUsersTerminalIsWrittenThroughSudo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a terminal of another account: run as root";
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    struct stat st {};
    ASSERT_EQ(::stat(::ptsname(master), &st), 0);
    const uint32_t major = ::major(st.st_rdev), minor = ::minor(st.st_rdev);
    const unsigned ttyNr = (minor & 0xFF) | (major << 8) | ((minor & ~0xFFu) << 12);
    std::system(("rm -rf '" + sRoot + "/1'").c_str());
    Process("1", "bash", 0x400100, "9", "0::/\n", "0", 'S', "1", ttyNr);

    const std::string text = "\r\n*** Title ***\r\nhello\r\n";
    EXPECT_EQ(Run(TVerb::Message, 9, "rule", {.Text = text}), 0u);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].Arguments, RootCall("-n", {"message", "9", "1"}));
    EXPECT_EQ(Calls()[0].Input, RootInput(Texts(OctalEscape(text))));

    const std::string tooLong(kSudoTextMax / 5 + 1, 'x');
    EXPECT_EQ(Run(TVerb::Message, 9, "rule", {.Text = tooLong}), kSudoMessageTooLong);
    EXPECT_TRUE(Calls().empty());
    ::close(master);
}

// A desktop of the session: the window of the first tool of the order that
// the tool path holds, as ourselves for our own processes, through sudo for
// another user's; without any tool, the code of its own.
class StandInDesktop : public StandInSudo {
protected:
    void SetUp() override
    {
        StandInSudo::SetUp();
        if (IsSkipped())
            return;
        if (::geteuid() != 0)
            GTEST_SKIP()
                << "the script runs as nobody, whose processes the table holds: run as root";
        ASSERT_EQ(::mkdir((sDir + "/desk").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((sDir + "/none").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((sDir + "/seen").c_str(), 0777), 0);
        ::chmod((sDir + "/seen").c_str(), 0777);
        // Records what it was given, and stays, as a dialog does.
        std::ofstream tool(sDir + "/desk/zenity");
        tool << "#!/bin/sh\nprintf '%s\\000' \"$@\" >'" << sDir << "/seen/args'\nenv >'" << sDir
             << "/seen/env'\necho $$ >>'" << sDir << "/seen/pid'\nexec sleep 5\n";
        tool.close();
        ::chmod((sDir + "/desk/zenity").c_str(), 0755);
    }

    // Process Pid of session 9 as Uid, its environment naming display
    // Display, whose socket in the test's X folder Owner owns (none: no socket).
    void DesktopProcess(const std::string& Uid, const std::string& Pid = "1",
                        const std::string& Display = ":99", const char* Owner = "")
    {
        std::system(("rm -rf '" + sRoot + "/" + Pid + "'").c_str());
        Process(Pid, "xterm", 0x400100, "9", "0::/\n", Uid);
        Put(sRoot + "/" + Pid + "/status", "Name:\txterm\nUid:\t" + Uid + "\t" + Uid + "\t" + Uid +
                                               "\t" + Uid + "\nGid:\t1\t1\t1\t1\n");
        const std::string environment = "HOME=/x" + std::string(1, '\0') + "DISPLAY=" + Display +
                                        '\0' + "XAUTHORITY=/x/.Xauthority" + '\0' + "SECRET=1" +
                                        '\0';
        Put(sRoot + "/" + Pid + "/environ", environment);
        if (Owner)
            Socket(Display, *Owner ? Owner : Uid.c_str());
    }

    // The socket of X display :N in the test's X folder, owned by Owner.
    void Socket(const std::string& Display, const std::string& Owner)
    {
        ::mkdir((sDir + "/x11").c_str(), 0755);
        const std::string path = sDir + "/x11/X" + Display.substr(Display.find(':') + 1);
        ::unlink(path.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        const uid_t owner = static_cast<uid_t>(std::stoul(Owner));
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    }

    // The processes of the windows the stand-in tool left, ended.
    void EndWindows()
    {
        std::istringstream pids(ReadFile(sDir + "/seen/pid"));
        for (pid_t pid = 0; pids >> pid;)
            if (pid > 0)
                ::kill(pid, SIGKILL);
    }
};

TEST_F(StandInDesktop, OurOwnDesktopShowsTheMessageAsOneArgumentAndNothingRuns)
{
    DesktopProcess("65534", "1", ":99", "");
    const std::string title = "--help $(touch " + sDir + "/made) `id`";
    const std::string text = "--version\n-e \"$HOME\" \\ 'q'";
    EXPECT_EQ(Run(TVerb::Message, 9, nullptr,
                  {.DesktopTitle = title, .DesktopText = text, .ToolPath = sDir + "/desk"}),
              0u);
    std::vector<std::string> arguments;
    std::istringstream args(ReadFile(sDir + "/seen/args"));
    for (std::string argument; std::getline(args, argument, '\0');)
        arguments.push_back(argument);
    EXPECT_EQ(arguments, (std::vector<std::string>{"--info", "--no-markup", "--title=" + title,
                                                   "--text=" + text}));
    const std::string environment = ReadFile(sDir + "/seen/env");
    EXPECT_NE(environment.find("DISPLAY=:99\n"), std::string::npos) << environment;
    EXPECT_NE(environment.find("XAUTHORITY=/x/.Xauthority\n"), std::string::npos);
    EXPECT_EQ(environment.find("SECRET"), std::string::npos) << "only the display's variables";
    EXPECT_EQ(::access((sDir + "/made").c_str(), F_OK), -1);
    EXPECT_TRUE(Calls().empty()) << "our own desktop needs no sudo";
    EndWindows();
}

// Only a display of this computer whose socket the session's user owns
// gets a window: not one of another account's socket, not a link, not one
// over the network.
TEST_F(StandInDesktop, OnlyADisplayWhoseSocketTheUserOwnsIsTaken)
{
    const std::string folder = sDir + "/desk";
    const TScriptOptions options{.DesktopText = "x", .ToolPath = folder};
    struct {
        const char* sName;
        const char* sDisplay;
        const char* sOwner; // of the socket; null: none
    } const cases[] = {
        {"no socket", ":99", nullptr},
        {"another account's socket", ":99", "1000"},
        {"over the network", "localhost:99", "65534"},
    };
    for (const auto& c : cases) {
        std::system(("rm -rf '" + sDir + "/x11'").c_str());
        DesktopProcess("65534", "1", c.sDisplay, c.sOwner);
        if (c.sOwner && std::string(c.sDisplay) != ":99")
            Socket(":99", c.sOwner);
        EXPECT_EQ(Run(TVerb::Message, 9, nullptr, options), 6u) << c.sName;
        EXPECT_EQ(::access((sDir + "/seen/args").c_str(), F_OK), -1) << c.sName;
    }
}

// Forty displays of one session get kMaxPlaces windows, no more.
TEST_F(StandInDesktop, ASessionGetsAFewWindowsAtMost)
{
    ::unlink((sRoot + "/1/environ").c_str());
    for (int i = 0; i < 40; ++i)
        DesktopProcess("65534", std::to_string(100 + i), ":" + std::to_string(i), "");
    const std::string folder = sDir + "/desk";
    EXPECT_EQ(Run(TVerb::Message, 9, nullptr, {.DesktopText = "x", .ToolPath = folder}), 0u);
    size_t windows = 0;
    std::istringstream pids(ReadFile(sDir + "/seen/pid"));
    for (std::string pid; pids >> pid;)
        ++windows;
    EXPECT_EQ(windows, ts::desktop::kMaxPlaces);
    EndWindows();
}

TEST_F(StandInDesktop, WithoutAToolTheDesktopHasItsOwnCode)
{
    DesktopProcess("65534", "1", ":99", "");
    EXPECT_EQ(Run(TVerb::Message, 9, nullptr, {.DesktopText = "x", .ToolPath = sDir + "/none"}),
              uint32_t(ENOMEDIUM));
}

// A tool in a folder, or a file, that an account other than root or the
// script's own could change is not taken: root would run it.
TEST_F(StandInDesktop, AToolOthersCanChangeIsNotTaken)
{
    DesktopProcess("65534", "1", ":99", "");
    const std::string tool = sDir + "/desk/zenity", folder = sDir + "/desk";
    const TScriptOptions options{.DesktopText = "x", .ToolPath = folder};
    ::chmod((sDir + "/desk").c_str(), 0775);
    EXPECT_EQ(Run(TVerb::Message, 9, nullptr, options), uint32_t(ENOMEDIUM)) << "folder";
    ::chmod((sDir + "/desk").c_str(), 0755);
    ::chmod(tool.c_str(), 0757);
    EXPECT_EQ(Run(TVerb::Message, 9, nullptr, options), uint32_t(ENOMEDIUM)) << "file";
    ::chmod(tool.c_str(), 0755);
    ASSERT_EQ(::chown(tool.c_str(), 1000, 1000), 0);
    EXPECT_EQ(Run(TVerb::Message, 9, nullptr, options), uint32_t(ENOMEDIUM)) << "owner";
    EXPECT_EQ(::access((sDir + "/seen/args").c_str(), F_OK), -1) << "never ran";
}

TEST_F(StandInDesktop, AnotherUsersDesktopGoesToRootThroughSudo)
{
    DesktopProcess("1000", "1", ":99", "");
    EXPECT_EQ(Run(TVerb::Message, 9, "rule", {.DesktopTitle = "T", .DesktopText = "x\ny"}), 0u);
    const std::vector<TCall> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Arguments, RootCall("-n", {"desktop", "9", "1"}));
    EXPECT_EQ(calls[0].Input, RootInput(Texts("", OctalEscape("T"), OctalEscape("x\ny"))));
    // A refusal of sudo is its answer.
    EXPECT_EQ(Run(TVerb::Message, 9, "sudoers", {.DesktopText = "x"}), kSudoNeedsPassword);
}

} // namespace
