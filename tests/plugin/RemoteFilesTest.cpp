// The remote program's files on their own: the snapshot awk run straight
// from its source file on a /proc of the test's making, by every awk this
// machine has, and the script as the plug-in assembles it checked by
// shellcheck as a whole.

#include "Awks.h"
#include "FakeProc.h"
#include "sshlink/SshProcess.h"
#include "ts/ScriptNumbers.h"
#include "ts/ssh/SshScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ts::ssh;
using namespace sshlink;

namespace {

const std::string kAwkFile = std::string(REMOTE_DIR) + "/snapshot.awk";

class RemoteAwk : public FakeProc {
protected:
    // Session 5 on terminals, session 7 by its cgroup, session 42 with leading
    // zeros, kernel threads and init in 0, a zombie, and session 9 made by
    // our own connection: sh (22) below two sshd of the session (21, 20),
    // whose parent (1) lies outside it.
    void SetUp() override
    {
        FakeProc::SetUp();
        const unsigned long kThread = 0x00208040, kUser = 0x400100;
        const char* unset = "4294967295";
        Process("1", "init", kUser, unset, "0::/init.scope\n", unset);
        Process("2", "kthreadd", kThread, unset, "0::/\n", unset);
        Process("10", "bash", kUser, "5", "0::/\n", "0", 'S', "1", 136 * 256 + 3);
        Process("11", "tab\there\\", kUser, "5", "0::/\n", "0", 'S', "10", 4 * 256 + 1);
        Process("12", "two\nlines", kUser, unset,
                "0::/user.slice/user-4000000.slice/session-7.scope\n", "4000000", 'S', "1",
                4 * 256 + 66, "4000000");
        Process("13", "a b) c", kUser, "0042", "0::/\n", unset);
        Process("14", "gone", kUser, "5", "0::/\n", "0", 'Z', "10", 136 * 256 + 3);
        Process("20", "sshd", kUser, "9", "0::/\n", "0", 'S', "1");
        Process("21", "sshd", kUser, "9", "0::/\n", "0", 'S', "20");
        Process("22", "sh", kUser, "9", "0::/\n", "0", 'S', "21");
    }

    // The awk's output for the variables the script passes it (-v), on every
    // process of the fixture in the order the script's glob gives.
    std::string Run(const std::vector<std::string>& Awk, const std::vector<std::string>& Variables)
    {
        TProcessRun run;
        run.Argv = Awk;
        run.Argv.insert(run.Argv.end(), {"-v", "procroot=" + sRoot});
        for (const ts::TScriptNumber& row : ts::kScriptNumbers)
            run.Argv.insert(run.Argv.end(),
                            {"-v", std::string(row.Name) + "=" + std::to_string(row.Value)});
        for (const std::string& variable : Variables)
            run.Argv.insert(run.Argv.end(), {"-v", variable});
        run.Argv.insert(run.Argv.end(), {"-f", kAwkFile});
        for (const char* pid : {"1", "10", "11", "12", "13", "14", "2", "20", "21", "22"})
            run.Argv.push_back(sRoot + "/" + pid);
        TProcessResult result;
        EXPECT_TRUE(RunProcess(run, result));
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Err, "");
        return result.Out;
    }
};

TEST_F(RemoteAwk, PrintsTheLinesThePlugInReads)
{
    // Tab, line feed and backslash escaped; the name ends at the last ")";
    // a session's user from the login uid of its first process, its number
    // where the uid has no name.
    const std::string all = "S 0\t\n"
                            "S 5\troot\n"
                            "S 7\t4000000\n"
                            "S 42\t\n"
                            "S 9\troot\n"
                            "P 1\t0\tinit\n"
                            "P 10\t5\tbash\n"
                            "P 11\t5\ttab\\there\\\\\n"
                            "P 12\t7\ttwo\\nlines\n"
                            "P 13\t42\ta b) c\n"
                            "P 2\t0\tkthreadd\n"
                            "P 20\t9\tsshd\n"
                            "P 21\t9\tsshd\n"
                            "P 22\t9\tsh\n"
                            "E\n";
    const std::string withoutOwn = "S 0\t\n"
                                   "S 5\troot\n"
                                   "S 7\t4000000\n"
                                   "S 42\t\n"
                                   "P 1\t0\tinit\n"
                                   "P 10\t5\tbash\n"
                                   "P 11\t5\ttab\\there\\\\\n"
                                   "P 12\t7\ttwo\\nlines\n"
                                   "P 13\t42\ta b) c\n"
                                   "P 2\t0\tkthreadd\n"
                                   "E\n";
    struct TCase {
        const char* Name;
        std::vector<std::string> Variables;
        std::string Expected;
    } cases[] = {
        {"snapshot", {"logind=0", "self="}, all},
        {"snapshot without our own session", {"logind=0", "self=22"}, withoutOwn},
        {"a process that is no sh below sshd hides nothing", {"logind=0", "self=11"}, all},
        {"targets: pid and terminal",
         {"mode=targets", "target=5", "self=22"},
         "10:/dev/pts/3\n11:/dev/tty1\n"},
        {"targets: a serial line", {"mode=targets", "target=7", "self=22"}, "12:/dev/ttyS2\n"},
        {"targets: no terminal", {"mode=targets", "target=0", "self=22"}, "1:-\n2:-\n"},
        {"targets: none", {"mode=targets", "target=6", "self=22"}, ""},
        {"targets: our own session", {"mode=targets", "target=9", "self=22"}, "!own\n"},
    };
    const auto awks = Awks();
    ASSERT_FALSE(awks.empty()) << "no awk on PATH";
    for (const auto& awk : awks)
        for (const TCase& c : cases)
            EXPECT_EQ(Run(awk, c.Variables), c.Expected) << awk.back() << ": " << c.Name;
}

// shellcheck on the assembled script of a command (a snapshot lacks the root
// code it never runs) and on the root code, where every function and
// variable is defined: what the check of each file leaves out, here counts.
// Left out: SC2016, as tsl_awk and tsl_rootcode hold code in single quotes
// on purpose; and SC2034 on the shared numbers, which come whole to the root
// code that uses only some.
TEST(RemoteScript, PassesShellcheckAsAWhole)
{
    if (!OnPath("shellcheck"))
        GTEST_SKIP() << "shellcheck is not installed (scripts/install-deps.sh)";
    const struct {
        const char* Name;
        std::string Text;
    } scripts[] = {
        {"message script", BuildScript(TVerb::Message, 7, {.Session = 7, .Text = "hi"})},
        // As root's sh reads it: after the texts.
        {"root code", "tsl_text=''\ntsl_dtitle=''\ntsl_dtext=''\n" + RootCode()},
    };
    for (const auto& script : scripts) {
        TProcessRun run;
        run.Argv = {"shellcheck", "-s", "sh", "-f", "gcc", "-e", "SC2016", "-"};
        run.Input = script.Text;
        TProcessResult result;
        ASSERT_TRUE(RunProcess(run, result));
        std::vector<std::string> lines;
        std::istringstream text(script.Text);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        std::istringstream findings(result.Out);
        for (std::string finding; std::getline(findings, finding);) {
            // -:LINE:COLUMN: level: text [SCnnnn]
            size_t line = std::strtoul(finding.c_str() + 2, nullptr, 10);
            bool bSharedNumber = false;
            if (finding.find("[SC2034]") != std::string::npos && line >= 1 && line <= lines.size())
                for (const ts::TScriptNumber& row : ts::kScriptNumbers)
                    bSharedNumber |=
                        lines[line - 1].rfind("tsl_" + std::string(row.Name) + "=", 0) == 0;
            if (!bSharedNumber)
                ADD_FAILURE() << script.Name << ": " << finding << "\n    "
                              << (line >= 1 && line <= lines.size() ? lines[line - 1] : "");
        }
        EXPECT_EQ(result.Err, "") << script.Name;
    }
}

} // namespace
