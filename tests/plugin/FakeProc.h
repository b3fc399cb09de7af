#pragma once
// A /proc of the test's own making, for the remote script, the root code
// and the local provider alike.

#include "sshlink/SshProcess.h"
#include "ts/ssh/SshAnswer.h"
#include "ts/ssh/SshScript.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The whole of a file, as bytes.
inline std::string ReadFile(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FakeProc : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tslssh-proc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sRoot = pattern;
        // Readable by another account too: the sudo tests run the script as one.
        ::chmod(sRoot.c_str(), 0755);
    }
    void TearDown() override { std::system(("rm -rf '" + sRoot + "'").c_str()); }

    // Files of one process; an empty text leaves the file out. Uid is the
    // real uid of its status.
    void Process(const std::string& Pid, const std::string& Comm, unsigned long Flags,
                 const std::string& SessionId, const std::string& Cgroup,
                 const std::string& LoginUid, char State = 'S', const std::string& Ppid = "1",
                 unsigned TtyNr = 0, const std::string& Uid = "0")
    {
        std::string dir = sRoot + "/" + Pid;
        ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
        if (!Comm.empty())
            Put(dir + "/stat", Pid + " (" + Comm + ") " + State + " " + Ppid + " " + Pid + " " +
                                   Pid + " " + std::to_string(TtyNr) + " -1 " +
                                   std::to_string(Flags) + " 0 0 0 0 0 0 0 0 20 0 1 0 100 0 0\n");
        if (!SessionId.empty())
            Put(dir + "/sessionid", SessionId);
        if (!Cgroup.empty())
            Put(dir + "/cgroup", Cgroup);
        if (!LoginUid.empty())
            Put(dir + "/loginuid", LoginUid);
        if (!Comm.empty())
            Put(dir + "/status",
                "Name:\t" + Comm + "\nUid:\t" + Uid + "\t" + Uid + "\t" + Uid + "\t" + Uid + "\n");
    }
    // The remote script's snapshot of this /proc, run by this machine's sh.
    void ScriptSnapshot(ts::ssh::TAnswer& Answer) const
    {
        sshlink::TProcessRun run;
        run.Argv = {"sh", "-c", ts::ssh::kRemoteCommand};
        run.Input = ts::ssh::BuildScript(ts::ssh::TVerb::Snapshot, 0,
                                         {.ProcRoot = sRoot, .LogindRoot = sRoot + "/no-logind"});
        sshlink::TProcessResult result;
        ASSERT_TRUE(sshlink::RunProcess(run, result));
        ASSERT_EQ(ts::ssh::ParseAnswer(result.Out, Answer), ts::ssh::TParse::Answer)
            << result.Out << result.Err;
        ASSERT_TRUE(Answer.bHasSnapshot) << result.Out << result.Err;
    }

    static void Put(const std::string& Path, const std::string& Text)
    {
        std::ofstream(Path) << Text;
    }

    // Processes that try every rule of sessions and names: audit ids, cgroup
    // scopes, kernel threads, odd names, ended processes, unreadable files.
    void MakeVariedTable()
    {
        const unsigned long kThread = 0x00208040;
        const char* unset = "4294967295";
        Process("1", "init", 0x400100, unset, "0::/init.scope\n", unset);
        Process("2", "kthreadd", kThread, unset, "0::/\n", unset);
        Process("100", "a b) c", 0x400100, "5", "0::/\n", "0");
        Process("101", "x,y", 0x400100, "5", "0::/\n", "1");
        Process("102", "scoped", 0x400100, unset,
                "0::/user.slice/user-1000.slice/session-7.scope\n", unset, 'S', "1", 0, "1000");
        Process("103", "big", 0x400100, "3000000000", "0::/\n", "3000000001");
        Process("104", "second", 0x400100, unset,
                "0::/session-0.scope/x\n1:name=systemd:/a/session-009.scope\n", unset);
        Process("105", "", 0, "5", "", ""); // ended while read
        Process("106", "junk", 0x400100, "abc", "0::/session-12.scopex\n", unset);
        Process("107", "two\nlines", 0x400100, "5", "", "");
        Process("108", "tab\there\\", 0x400100, "", "0::/session-4294967295.scope\n", "");
        // Ended processes: their session is not one either unless a live process holds it.
        Process("109", "defunct", 0x400100, "5", "", "", 'Z');
        Process("110", "dying", 0x400100, "21", "", "2", 'X');
        Process("111", "z) R 1", 0x400100, "22", "", "2", 'Z');
        Process("112", "leading", 0x400100, "0042", "", "");
        Process("113", "nodigits", 0x400100, unset, "0::/session-/session-8.scope/x\n", unset);
        Process("114", "lastline", 0x400100, unset, "0::/\n1:x:/session-31.scope", unset);
        // logind's cN, on the last line without its end.
        Process("115", "named", 0x400100, unset,
                "0::/\n1:name=systemd:/user.slice/user-1000.slice/session-c3.scope", unset, 'S',
                "1", 0, "1000");
    }

    std::string sRoot;
};
