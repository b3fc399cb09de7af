// Computer names, control paths, ssh's failure texts, the command lines.

#include "sshlink/ComputerName.h"
#include "sshlink/ControlPath.h"
#include "sshlink/MasterAccount.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshError.h"
#include "sshlink/SshProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace sshlink;

namespace {

// Holds the ssh link to fixed answers, from the names it accepts to the way it recognises a
// running master. Most tests walk a table of inputs and expected results and print the failing
// input. The folder tests work on real directories below a temporary root, because modes, owners
// and symlinks decide the outcome. The process tests start real shells and pass what RunProcess
// reports on to ErrorFromRun. The master tests feed MasterArgv's output to IsMasterArgvFor, so the
// order of words built by one is what the other must accept.
TEST(ComputerName, RefusesWhatSshCouldTakeForMore)
{
    // A leading dash is refused because ssh would read the name as an option. The bytes c0 8a
    // would give 0x0a, a line feed, in a decoder that let overlong forms through. When adding
    // rows, mind that a hex escape swallows every hex digit after it: "\xa0x" ends at a0 only
    // because x is not one.
    struct {
        const char* Name;
        bool bAccepted;
    } const cases[] = {
        {"SRV1", true},
        {"user@host.example.org", true},
        {"10.0.0.7", true},
        {"[fe80::1]", true},
        {"S\xc3\xa9rveur", true},
        {"-oProxyCommand=touch /tmp/x", false},
        {"-V", false},
        {"a b", false},
        {"host\tname", false},
        {"host\nname", false},
        {"host\x7f", false},
        {"host\xc2\x85", false},      // NEL
        {"host\xc2\xa0x", false},     // no-break space
        {"host\xe2\x80\xa8x", false}, // line separator
        {"host\xc0\x8ax", false},     // overlong line feed
        {"host\xc3", false},          // cut off
        {"host\xff", false},          // no UTF-8 at all
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsAcceptableComputerName(c.Name), c.bAccepted) << c.Name;
}

TEST(ComputerName, LocalIsEmptyOrLocalHostInAnyCase)
{
    // The comparison is on the text alone, so a trailing dot, a leading space or the loopback
    // address does not count as local. The bytes c5 bf are U+017F, which full Unicode folding
    // would turn into "s". The empty name is local here although IsAcceptableComputerName refuses
    // it, so the two answers are independent.
    struct {
        const char* Name;
        bool bLocal;
    } const cases[] = {
        {"", true},
        {"LocalHost", true},
        {"localhost", true},
        {"LOCALHOST", true},
        {"lOcAlHoSt", true},
        {"localhost.", false},
        {" LocalHost", false},
        {"127.0.0.1", false},
        {"local", false},
        {"localho\xc5\xbft", false}, // long s: folds to "s" only beyond A-Z
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsLocalComputerName(c.Name), c.bLocal) << c.Name;
}

TEST(ControlPath, NamedByComputerAndAccountAndShort)
{
    // SHA-256 of computer, NUL and user, first 128 bits, as URL-safe
    // base64: the manager and the plug-in must name a socket alike.
    EXPECT_EQ(MasterHash("abc", ""), "3BEUzQdJFL2HLMH5oj7JEA");
    EXPECT_EQ(MasterHash("SRV1", ""), "BjZf9OQKy5GV1XScsyLTjQ");
    // The same computer with an account gives a different name from the line above, so a default
    // login and alice's login do not share a socket.
    EXPECT_EQ(MasterHash("SRV1", "alice"), "a6hQ0cCXbwyDu73rvayyjg");
    // A name of 100 characters still gives 22, because the digest has a fixed size. The length of
    // the socket path therefore depends on the folder alone.
    EXPECT_EQ(MasterHash(std::string(100, 'x'), ""), "skIuv8XTFTo9N8rvbVgDWQ");
    // The path is the folder, a slash and the hash expected above for the same pair, with no
    // suffix.
    EXPECT_EQ(ControlSocketPath("/d", "SRV1", "alice"), "/d/a6hQ0cCXbwyDu73rvayyjg");
    EXPECT_EQ(ControlSocketPath("/d", "SRV1", "alice"), ControlSocketPath("/d", "SRV1", "alice"));
    // Every pair its own socket: another account, another case (alice@srv
    // and Alice@srv may be two accounts), the user's default, and the
    // boundary between the two names.
    const std::pair<const char*, const char*> pairs[] = {
        {"SRV1", ""},      {"SRV1", "alice"}, {"SRV1", "Alice"},  {"srv1", "alice"},
        {"SRV2", "alice"}, {"SRV1", "bob"},   {"SRV1a", "lice"},  {"SRV1", "CORP\\alice"},
        {"SRV1\x01", ""},  {"SRV1", "\x01"},  {"alice@SRV1", ""}, {"SRV1", "alice@SRV1"},
    };
    // Collects every name so far; insert reports false in its second member when two pairs
    // collide. Without a separator, "SRV1a" with "lice" and "SRV1" with "alice" would both hash
    // "SRV1alice".
    std::set<std::string> names;
    for (const auto& [computer, user] : pairs) {
        const std::string name = MasterHash(computer, user);
        // 128 bits at 6 bits per character need 22 characters, the last one only partly used, and
        // there is no padding.
        EXPECT_EQ(name.size(), 22u);
        // Plain base64 also uses "/", which would split the file name into a folder and a file;
        // the URL-safe alphabet has "-" and "_" instead.
        EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                         "0123456789-_"),
                  std::string::npos);
        EXPECT_TRUE(names.insert(name).second) << computer << " " << user;
    }
}

// Gives each test a fresh root of its own, so modes, owners and links changed by one test cannot
// reach another.
class ControlFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be a writable array, since mkdtemp replaces the X characters in place. The folder
        // it makes has mode 0700.
        char pattern[] = "/tmp/tslssh-unit-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        sRoot = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + sRoot + "'").c_str()); }
    std::string sRoot;
};

// The runtime folder only when it is ours alone; else the home's cache.
TEST_F(ControlFolder, RuntimeFolderWhenOursElseTheHome)
{
    const std::string home = sRoot + "/home";
    const std::string inHome = home + "/.cache/tessaline";
    const std::string runtime = sRoot + "/run";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    // Neither the home nor the "tessaline" subfolder exists at this point: choosing looks at the
    // runtime folder itself and returns a path that may still have to be created.
    EXPECT_EQ(ChooseControlDirectory(runtime.c_str(), home), runtime + "/tessaline");
    EXPECT_EQ(ChooseControlDirectory(nullptr, home), inHome);
    EXPECT_EQ(ChooseControlDirectory("", home), inHome);
    EXPECT_EQ(ChooseControlDirectory("run", home), inHome) << "relative";
    // Trailing slashes on the home are dropped before the path is joined. Two slashes, as in the
    // next case, still give exactly inHome.
    EXPECT_EQ(ChooseControlDirectory(runtime.c_str(), home + "/"), runtime + "/tessaline");
    EXPECT_EQ(ChooseControlDirectory(nullptr, home + "//"), inHome);
    // With no usable runtime folder and no home the answer is an empty path, which
    // CheckControlDirectory turns down with ENOENT.
    EXPECT_EQ(ChooseControlDirectory(nullptr, ""), "");
    ASSERT_EQ(::chmod(runtime.c_str(), 0750), 0);
    EXPECT_EQ(ChooseControlDirectory(runtime.c_str(), home), inHome) << "open to the group";
    // Back to 0700 so that the link is the only reason left for refusing the next case; its target
    // would be accepted under its own name.
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    const std::string link = sRoot + "/runlink";
    ASSERT_EQ(::symlink(runtime.c_str(), link.c_str()), 0);
    EXPECT_EQ(ChooseControlDirectory(link.c_str(), home), inHome) << "a symlink";
    // The root has 23 characters, so this folder has 84 and its "tessaline" subfolder 94. The
    // slash and the 22 characters of the hash make 117, more than the 108 bytes of a Linux socket
    // address.
    const std::string deep = sRoot + "/" + std::string(60, 'r');
    ASSERT_EQ(::mkdir(deep.c_str(), 0700), 0);
    EXPECT_EQ(ChooseControlDirectory(deep.c_str(), home), inHome) << "no room for sockets";
    // Only root may give a folder away, so other users skip this case. It comes last because the
    // runtime folder stays foreign afterwards.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(runtime.c_str(), 65534, 65534), 0);
        EXPECT_EQ(ChooseControlDirectory(runtime.c_str(), home), inHome) << "somebody else's";
    }
    // With neither variable nor folder set up, never shared /tmp.
    EXPECT_EQ(ControlDirectory().rfind("/tmp/", 0), std::string::npos);
}

TEST_F(ControlFolder, CreatedPrivateAndCheckedBeforeUse)
{
    const std::string home = sRoot + "/home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    const std::string dir = home + "/.cache/tessaline";
    int error = 0;
    // With false as the second argument a missing folder is reported and not created.
    EXPECT_FALSE(CheckControlDirectory(dir, false, error));
    EXPECT_EQ(error, ENOENT);
    ASSERT_TRUE(CheckControlDirectory(dir, true, error)) << error;
    // Both levels below the home were missing, and both must come out private, not just the last
    // one. The home itself keeps its 0755.
    for (const std::string& folder : {home + "/.cache", dir}) {
        // lstat describes the entry itself, so a symlink would not pass as the folder it points
        // to.
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_TRUE(CheckControlDirectory(dir, false, error));
    // A home that is not there is not made.
    EXPECT_FALSE(CheckControlDirectory(sRoot + "/nohome/.cache/tessaline", true, error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_NE(::access((sRoot + "/nohome").c_str(), F_OK), 0);
    EXPECT_FALSE(CheckControlDirectory("", true, error));
    EXPECT_EQ(error, ENOENT);
    // No room left for a socket name.
    const std::string deep = sRoot + "/" + std::string(70, 'd');
    // Creation is allowed here, so the length limit has to win over making the folder.
    EXPECT_FALSE(CheckControlDirectory(deep, true, error));
    EXPECT_EQ(error, ENAMETOOLONG);
    EXPECT_LT(ControlSocketPath(home, "SRV1", "alice").size() + 17, 108u);
    // The deepest folder accepted still leaves room for ssh's temporary name.
    std::string longest = sRoot;
    // Adds one character at a time until the length is refused. The candidates do not exist and
    // are not created, so the shorter ones fail with ENOENT and the loop goes on; this works only
    // while the length is checked before existence.
    while (CheckControlDirectory(longest + "x", false, error) || error != ENAMETOOLONG)
        longest += "x";
    // Adds the terminating NUL and the 17 characters kept for the temporary name. With 108 bytes
    // that leaves 90 for the path, 23 of them for slash and hash, so a folder may have up to 67.
    // The 300-character names show that long input does not use up this room.
    EXPECT_LE(ControlSocketPath(longest, std::string(300, 'c'), std::string(300, 'u')).size() + 1 +
                  17,
              sizeof(sockaddr_un::sun_path));
}

TEST_F(ControlFolder, RefusesOpenSymlinkedOrForeignFolders)
{
    int error = 0;
    std::string open = sRoot + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0700), 0);
    // The mode given to mkdir is cut by the umask, while chmod sets it exactly, so the group bits
    // are there whatever the umask is.
    ASSERT_EQ(::chmod(open.c_str(), 0750), 0);
    EXPECT_FALSE(CheckControlDirectory(open, true, error));
    EXPECT_EQ(error, EPERM);

    std::string target = sRoot + "/target";
    std::string link = sRoot + "/link";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // The target is private and ours, so the refusal comes from the link alone.
    EXPECT_FALSE(CheckControlDirectory(link, true, error));
    EXPECT_EQ(error, EPERM);

    std::string file = sRoot + "/file";
    // If creat fails it returns -1, and closing that fails too, so one assertion covers both
    // calls.
    ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
    EXPECT_FALSE(CheckControlDirectory(file, true, error));
    EXPECT_EQ(error, EPERM);

    if (::getuid() == 0) {
        std::string foreign = sRoot + "/foreign";
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(CheckControlDirectory(foreign, true, error));
        EXPECT_EQ(error, EPERM);
    }
}

TEST(SshFailure, EachKnownTextHasItsOwnCode)
{
    // Several texts hold more than one known phrase, and the telling one must win. "Host key
    // verification failed" ends both of the first two, yet an unknown key gives ENOKEY and a
    // changed one EKEYREJECTED. A refused control socket followed by "Permission denied" is
    // EACCES, not ECONNREFUSED. A text that matches nothing gives EIO.
    struct {
        const char* Text;
        uint32_t Code;
    } const cases[] = {
        {"No ED25519 host key is known for [127.0.0.4]:2222 and you have requested strict "
         "checking.\n"
         "Host key verification failed.\n",
         ENOKEY},
        {"@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\nHost key verification "
         "failed.\n",
         EKEYREJECTED},
        {"ssh: Could not resolve hostname nohost: Name or service not known\n", ENXIO},
        {"ssh: connect to host 127.0.0.6 port 22: Connection refused\n", ECONNREFUSED},
        {"ssh: connect to host 10.1.1.1 port 22: Connection timed out\n", ETIMEDOUT},
        {"ssh: connect to host 10.1.1.1 port 22: No route to host\n", EHOSTUNREACH},
        {"ssh: connect to host 10.1.1.1 port 22: Network is unreachable\n", ENETUNREACH},
        {"u@127.0.0.2: Permission denied (publickey,password).\n", EACCES},
        {"Connection closed by 127.0.0.2 port 22\n", ECONNRESET},
        {"mux_client_read_packet: read header failed: Broken pipe\n", ECONNRESET},
        {"Control socket connect(/tmp/tessaline-1/ab.sock): Connection refused\n"
         "u@127.0.0.2: Permission denied (publickey,password).\n",
         EACCES},
        {"something new\n", EIO},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorFromSshText(c.Text), c.Code) << c.Text;
}

TEST(SshFailure, RunsThatEndedBadly)
{
    // Set back to its defaults before each new kind of ending, so that only one cause is present
    // at a time.
    TProcessResult result;
    result.SpawnError = ENOENT;
    EXPECT_EQ(ErrorFromRun(result), uint32_t(ENOENT));
    result = {};
    result.bTimedOut = true;
    EXPECT_EQ(ErrorFromRun(result), uint32_t(ETIMEDOUT));
    result = {};
    result.Signal = 9;
    EXPECT_EQ(ErrorFromRun(result), uint32_t(ECONNABORTED));
    result = {};
    result.bExited = true;
    // ssh uses 255 for its own failures, so here the code is taken from the error text.
    result.ExitCode = 255;
    result.Err = "ssh: connect to host x port 22: Connection refused";
    EXPECT_EQ(ErrorFromRun(result), uint32_t(ECONNREFUSED));
    // The error text still says "Connection refused", but 127, a shell's status for a command not
    // found, takes precedence over it.
    result.ExitCode = 127;
    EXPECT_EQ(ErrorFromRun(result), uint32_t(ENOENT));
}

// A server that never stops talking: the run ends at the cap, the process
// is ended, and the caller learns why.
TEST(SshProcess, OutputBeyondTheCapEndsTheProcess)
{
    // The sleep keeps the process alive after the flood, so it cannot end by itself before the cap
    // is noticed. The same amount goes once to standard output and once to standard error, as
    // either must trip the cap.
    for (const char* flood : {"head -c 70000000 /dev/zero; exec sleep 600",
                              "head -c 70000000 /dev/zero >&2; exec sleep 600"}) {
        TProcessRun run;
        run.Argv = {"sh", "-c", flood};
        // As long as the sleep, so the time limit cannot be what ends the run.
        run.TimeoutMs = 600000;
        TProcessResult result;
        ASSERT_TRUE(RunProcess(run, result));
        EXPECT_TRUE(result.bTooLong) << flood;
        EXPECT_LE(result.Out.size() + result.Err.size(), kMaxAnswerBytes) << flood;
        EXPECT_FALSE(result.bTimedOut) << flood;
        EXPECT_EQ(result.Signal, SIGKILL) << flood;
        // A signal alone would give ECONNABORTED, so bTooLong has to be looked at before Signal.
        EXPECT_EQ(ErrorFromRun(result), uint32_t(EMSGSIZE)) << flood;
    }
    // A million bytes stay under the cap and must arrive complete, although they are more than a
    // pipe usually holds at once.
    TProcessRun run;
    run.Argv = {"sh", "-c", "head -c 1000000 /dev/zero"};
    TProcessResult result;
    ASSERT_TRUE(RunProcess(run, result));
    EXPECT_FALSE(result.bTooLong);
    EXPECT_EQ(result.Out.size(), 1000000u);
}

// Counts what reaches it and keeps a digest of the order, never the bytes.
class TCountingSink final : public TOutputSink {
public:
    // The state carries over between calls, so the totals and the digest do not depend on where
    // the output was cut into chunks.
    void Take(std::string_view Bytes) override
    {
        ++iChunks;
        // Each step depends on the ones before, so order counts: "ab" gives 98 and then 98 * 131 +
        // 99 = 12937, "ba" gives 13067. Adding 1 makes leading zero bytes count, which would
        // otherwise leave the digest at 0. Overflow simply wraps, as the type is unsigned.
        for (char c : Bytes)
            iDigest = iDigest * 131 + static_cast<unsigned char>(c) + 1;
        iBytes += Bytes.size();
        iLargest = std::max(iLargest, Bytes.size());
    }
    size_t iBytes = 0, iChunks = 0, iLargest = 0;
    uint64_t iDigest = 0;
};

// Output handed to a sink arrives whole and in order, in chunks, and is
// never kept; the cap counts it together with the error text.
TEST(SshProcess, OutputGoesToTheSinkAsItArrives)
{
    // Prints 208890 bytes, so with chunks of at most 65536 the sink is called at least four times.
    // The numbered lines make a swapped or lost chunk show in the digest.
    const std::string program = "i=0; while [ $i -lt 20000 ]; do echo line $i; i=$((i+1)); done";
    TProcessRun kept;
    kept.Argv = {"sh", "-c", program};
    TProcessResult whole;
    ASSERT_TRUE(RunProcess(kept, whole));
    TCountingSink expected;
    // One call with the whole output gives the reference digest for the chunked run below.
    expected.Take(whole.Out);

    TProcessRun run = kept;
    TCountingSink sink;
    run.OutSink = &sink;
    TProcessResult result;
    ASSERT_TRUE(RunProcess(run, result));
    EXPECT_TRUE(result.bExited);
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(sink.iBytes, whole.Out.size());
    EXPECT_EQ(sink.iDigest, expected.iDigest);
    EXPECT_LE(sink.iLargest, 65536u);

    // The second flood splits 80000000 bytes evenly between the two streams. The error text stays
    // in the result even when a sink takes the output, so both are added up below.
    for (const char* flood : {"head -c 70000000 /dev/zero; exec sleep 600",
                              "head -c 40000000 /dev/zero >&2; head -c 40000000 /dev/zero; "
                              "exec sleep 600"}) {
        // A new sink for each round, because the counters only grow. OutSink must be pointed at it
        // again, since the previous one ended with its round.
        TCountingSink counted;
        run.Argv = {"sh", "-c", flood};
        run.OutSink = &counted;
        run.TimeoutMs = 600000;
        ASSERT_TRUE(RunProcess(run, result));
        EXPECT_TRUE(result.bTooLong) << flood;
        EXPECT_EQ(result.Out, "") << flood;
        EXPECT_LE(counted.iBytes + result.Err.size(), kMaxAnswerBytes) << flood;
        EXPECT_EQ(result.Signal, SIGKILL) << flood;
    }
}

TEST(SshCommandLine, NameComesAfterTheEndOfOptions)
{
    std::vector<std::string> argv =
        PluginCallArgv("/d/s.sock", "-oProxyCommand=x", "", "exec sh -s");
    // ssh stops reading options at "--", so the name behind it is a host even when it looks like
    // an option. Command and end of list follow at once, so nothing else can slip in.
    auto dashes = std::find(argv.begin(), argv.end(), "--");
    ASSERT_NE(dashes, argv.end());
    EXPECT_EQ(*(dashes + 1), "-oProxyCommand=x");
    EXPECT_EQ(*(dashes + 2), "exec sh -s");
    EXPECT_EQ(dashes + 3, argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "BatchMode=yes"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "ControlMaster=no"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "StrictHostKeyChecking=yes"), argv.end());
    // An empty account leaves out "-l" altogether, which lets ssh choose the user's default.
    EXPECT_EQ(std::find(argv.begin(), argv.end(), "-l"), argv.end());
    // The account asked for, as the master's: right before the end of options.
    argv = PluginCallArgv("", "SRV1", "-oProxyCommand=x", "true");
    // Searched again because assigning to argv invalidates the earlier iterators.
    dashes = std::find(argv.begin(), argv.end(), "--");
    ASSERT_NE(dashes, argv.end());
    EXPECT_EQ(*(dashes - 2), "-l");
    // Standing right behind "-l", the text is taken as that option's value and not as an option of
    // its own.
    EXPECT_EQ(*(dashes - 1), "-oProxyCommand=x");

    argv = MasterArgv("/d/s.sock", "SRV1", "CORP\\admin", true);
    dashes = std::find(argv.begin(), argv.end(), "--");
    ASSERT_NE(dashes, argv.end());
    EXPECT_EQ(*(dashes + 1), "SRV1");
    // The list ends with the name: a master is started without a remote command.
    EXPECT_EQ(dashes + 2, argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "NumberOfPasswordPrompts=1"), argv.end());
    auto user = std::find(argv.begin(), argv.end(), "-l");
    ASSERT_NE(user, argv.end());
    EXPECT_EQ(*(user + 1), "CORP\\admin");
    EXPECT_NE(
        std::find(argv.begin(), argv.end(), "ControlPersist=" + std::to_string(kMasterIdleSeconds)),
        argv.end());
    // With false, BatchMode keeps ssh from asking for anything. The last argument replaces the
    // default idle time.
    argv = MasterArgv("/d/s.sock", "SRV1", "", false, 4);
    EXPECT_NE(std::find(argv.begin(), argv.end(), "BatchMode=yes"), argv.end());
    EXPECT_EQ(std::find(argv.begin(), argv.end(), "-l"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "ControlPersist=4"), argv.end());
}

// A master is taken for a call only when the command line that started it
// names the computer, the account and the socket the call was asked for.
TEST(MasterAccount, OnlyTheMasterOfTheAccountAskedFor)
{
    // The default-account master below uses this socket too, so the account must be read from the
    // command line and not inferred from the socket's name.
    const std::string socket = "/d/a6hQ0cCXbwyDu73rvayyjg";
    const std::vector<std::string> alice = MasterArgv(socket, "SRV1", "alice", true);
    const std::vector<std::string> keys = MasterArgv(socket, "SRV1", "", false, 4);
    // A word after the computer name is a remote command, so this is no longer a pure master.
    std::vector<std::string> extra = alice;
    extra.push_back("id");
    std::vector<std::string> noMaster = alice;
    noMaster.erase(std::find(noMaster.begin(), noMaster.end(), "-M"));
    const struct {
        const char* Name;
        std::vector<std::string> Argv;
        const char* Computer;
        const char* User;
        bool bTaken;
    } cases[] = {
        {"its-account", alice, "SRV1", "alice", true},
        {"another-account", alice, "SRV1", "bob", false},
        {"account-case", alice, "SRV1", "Alice", false},
        {"the-default-asked", alice, "SRV1", "", false},
        {"default-master", keys, "SRV1", "", true},
        {"default-master-for-an-account", keys, "SRV1", "alice", false},
        {"another-computer", alice, "SRV2", "alice", false},
        {"another-socket", MasterArgv("/d/other", "SRV1", "alice", true), "SRV1", "alice", false},
        {"a-plain-call", PluginCallArgv(socket, "SRV1", "alice", "exec sh -s"), "SRV1", "alice",
         false},
        {"no-master-option", noMaster, "SRV1", "alice", false},
        {"a-command-after-the-name", extra, "SRV1", "alice", false},
        {"nothing", {}, "SRV1", "", false},
        {"name-alone", {"ssh", "--", "SRV1"}, "SRV1", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMasterArgvFor(c.Argv, socket, c.Computer, c.User), c.bTaken) << c.Name;
}

// The command line of a running process, read as /proc gives it.
TEST(MasterAccount, ReadFromTheRunningProcess)
{
    pid_t child = ::fork();
    // The shell runs only the text after "-c"; the remaining words become its parameters and
    // merely show up in /proc. The trailing ":" keeps the shell from replacing itself with sleep,
    // which would change the command line. If the exec fails, _exit leaves without running the
    // test program's exit handlers.
    if (child == 0) {
        ::execl("/bin/sh", "ssh", "-c", "sleep 30; :", "-M", "-o", "ControlPath=/d/s", "-l",
                "alice", "--", "SRV1", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(child, 0);
    // Until the exec, the child's command line is ours.
    bool taken = false;
    // Tries up to 200 times, 10 ms apart, so the child has about two seconds to get through its
    // exec.
    for (int i = 0; i < 200 && !(taken = IsMasterFor(child, "/d/s", "SRV1", "alice")); ++i)
        ::usleep(10000);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(IsMasterFor(child, "/d/s", "SRV1", "bob"));
    EXPECT_FALSE(IsMasterFor(::getpid(), "/d/s", "SRV1", "alice"));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so its number no longer leads to a command line.
    EXPECT_FALSE(IsMasterFor(child, "/d/s", "SRV1", "alice")) << "gone";
    EXPECT_FALSE(IsMasterFor(0, "/d/s", "SRV1", "alice"));
}

// The system's ssh by its absolute path: a folder early in PATH must not
// decide which program gets the password.
TEST(SshCommandLine, SshIsRunByItsAbsolutePath)
{
    for (const auto& argv :
         {PluginCallArgv("", "SRV1", "u", "true"), MasterArgv("", "SRV1", "u", true)}) {
        // Must stop the test here, as front() on an empty list is undefined.
        ASSERT_FALSE(argv.empty());
        EXPECT_EQ(argv.front(), TESSALINE_SSH_PROGRAM);
        EXPECT_EQ(argv.front().front(), '/');
    }
}

} // namespace
