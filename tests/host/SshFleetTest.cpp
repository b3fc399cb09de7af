// Remote servers for real: the fleet's sshd, the plug-in loaded the way the
// manager loads it, and the credential connection of the manager.

#include "Fleet.h"
#include "FleetClient.h"
#include "FleetMasters.h"
#include "HostTestSupport.h"
#include "MasterRegistryUnit.h"
#include "NetConnectUnit.h"
#include "PluginExecuteUnit.h"
#include "sshlink/ControlPath.h"
#include "sshlink/FileDescriptor.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace tslssh;

tslssh::TFleet gFleet;

// Polls LIST of SRV1 until Gone(listing) holds or the deadline passes.
template <typename TPredicate>
bool EventuallyListed(TVantor& Vantor, TPredicate Predicate, int TimeoutMs = 10000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    do {
        if (Predicate(Rows(Vantor.Run("SRV1", "LIST"))))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

class Fleet : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gFleet.Load())
            GTEST_SKIP() << "not inside the ssh test fleet";
        ASSERT_TRUE(Vantor.Loaded());
    }
    // What a test leaves kept ends with it, so the next one starts with none.
    void TearDown() override { Masters->EndAll(); }

    // A worker's credential connection to Computer, keeping its master in Masters.
    TShareConnection Connection(const char* Computer, const std::string& User = {},
                                const std::string& Password = {})
    {
        return TShareConnection(QString::fromUtf8(Computer), QString::fromStdString(User),
                                QString::fromStdString(Password), Masters);
    }

    TVantor Vantor;
    std::shared_ptr<TMasterRegistry> Masters = std::make_shared<TMasterRegistry>();
};

TEST_F(Fleet, ListAfterPasswordConnectionRidesOnTheMaster)
{
    // SRVNOKEY has no key of the client: a listing there came over the master.
    TShareConnection noKey = Connection("SRVNOKEY", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(noKey), 0);
    std::string listing = Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User1)});
    ASSERT_TRUE(IsListing(listing)) << listing;
    std::vector<TRow> rows = Rows(listing);
    size_t mine = 0;
    for (const TRow& row : rows) {
        EXPECT_EQ(row.Computer, "SRVNOKEY");
        mine += row.User == gFleet.User1 ? 1 : 0;
    }
    // The user has no session but the master's, which is our own connection.
    EXPECT_EQ(mine, 0u) << listing;

    // While connected: the password is in no command line, environment or
    // file of ours, and the hand-over socket is gone.
    const std::string uid = std::to_string(::getuid());
    DIR* proc = ::opendir("/proc");
    ASSERT_TRUE(proc);
    size_t sshSeen = 0;
    while (dirent* entry = ::readdir(proc)) {
        std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos ||
            pid == std::to_string(::getpid()))
            continue;
        struct stat st {};
        if (::stat(("/proc/" + pid).c_str(), &st) != 0 || st.st_uid != ::getuid())
            continue;
        std::string comm = ReadWhole("/proc/" + pid + "/comm");
        if (comm == "ssh\n")
            ++sshSeen;
        for (const char* file : {"cmdline", "environ"})
            EXPECT_EQ(ReadWhole("/proc/" + pid + "/" + file).find(gFleet.Password1),
                      std::string::npos)
                << pid << " " << file << " " << comm;
    }
    ::closedir(proc);
    EXPECT_GE(sshSeen, 1u) << "the master runs";
    std::string dir = sshlink::ControlDirectory();
    DIR* control = ::opendir(dir.c_str());
    ASSERT_TRUE(control);
    while (dirent* entry = ::readdir(control)) {
        std::string name = entry->d_name;
        EXPECT_EQ(name.find(".pw"), std::string::npos) << name;
        struct stat st {};
        if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(ReadWhole(dir + "/" + name).find(gFleet.Password1), std::string::npos);
        }
    }
    ::closedir(control);

    // Let go, the master is kept for the next run; ended, there is none.
    EXPECT_EQ(NetDisconnect(noKey), 0);
    EXPECT_TRUE(IsListing(Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User1)})));
    Masters->EndAll();
    EXPECT_EQ(Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User1)}), OpenFailure(EACCES))
        << "no master, no key";

    // SRV1 itself, where the client has a key: the plug-in rode on the
    // master all the same, so no key login reached the server.
    TShareConnection srv1 = Connection("SRV1", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(srv1), 0);
    const std::string keyLogin = "Accepted publickey for " + gFleet.Client + " ";
    const size_t keyLogins = gFleet.CountInLog(keyLogin);
    EXPECT_TRUE(IsListing(Vantor.Run("SRV1", "LIST", {Account(gFleet.User1)})));
    EXPECT_EQ(gFleet.CountInLog(keyLogin), keyLogins);
}

// A folder of the name the control folder once had in shared /tmp, planted
// by anyone, changes nothing.
TEST_F(Fleet, APlantedFolderInTmpDoesNotMatter)
{
    const std::string planted = "/tmp/tessaline-" + std::to_string(::geteuid());
    ASSERT_TRUE(::mkdir(planted.c_str(), 0777) == 0 || errno == EEXIST);
    ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
    TShareConnection srv1 = Connection("SRV1", gFleet.User1, gFleet.Password1);
    EXPECT_EQ(NetConnect(srv1), 0);
    // The listing rides on that master: no key login reaches the server.
    const std::string keyLogin = "Accepted publickey for " + gFleet.Client + " ";
    const size_t keyLogins = gFleet.CountInLog(keyLogin);
    EXPECT_TRUE(IsListing(Vantor.Run("SRV1", "LIST", {Account(gFleet.User1)})));
    EXPECT_EQ(gFleet.CountInLog(keyLogin), keyLogins);
    EXPECT_EQ(NetDisconnect(srv1), 0);
    ::rmdir(planted.c_str());
}

// A control folder that is not ours alone holds no master: the credential
// connection fails with EPERM, and the plug-in's calls go ahead with the
// client's own keys.
TEST_F(Fleet, AnUnsafeControlFolderMeansNoMasterButKeysStillWork)
{
    const std::string dir = sshlink::ControlDirectory();
    ASSERT_EQ(dir, std::string(::getenv("HOME")) + "/.cache/tessaline");
    const std::string elsewhere = dir + "-elsewhere";
    std::system(("rm -rf '" + dir + "' '" + elsewhere + "'").c_str());
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    struct {
        const char* Name;
        std::function<void()> Plant;
    } const cases[] = {
        {"symlink", [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), dir.c_str()), 0); }},
        {"open to others", [&] { ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0); }},
        {"open to the group", [&] { ASSERT_EQ(::mkdir(dir.c_str(), 0770), 0); }},
    };
    for (const auto& c : cases) {
        ::umask(0);
        c.Plant();
        ::umask(022);
        TShareConnection withPassword = Connection("SRV1", gFleet.User1, gFleet.Password1);
        EXPECT_EQ(NetConnect(withPassword), EPERM) << c.Name;
        TShareConnection withKeys = Connection("SRV1");
        EXPECT_EQ(NetConnect(withKeys), EPERM) << c.Name;
        const std::string keyLogin = "Accepted publickey for " + gFleet.Client + " ";
        const size_t keyLogins = gFleet.CountInLog(keyLogin);
        EXPECT_TRUE(IsListing(Vantor.Run("SRV1", "LIST"))) << c.Name;
        EXPECT_GT(gFleet.CountInLog(keyLogin), keyLogins)
            << c.Name << ": the listing ran with the client's own key";
        ::unlink(dir.c_str());
        ::rmdir(dir.c_str());
    }
    ::rmdir(elsewhere.c_str());

    // A runtime folder that is not ours is passed over for the home's.
    ::setenv("XDG_RUNTIME_DIR", "/run", 1);
    EXPECT_EQ(sshlink::ControlDirectory(), dir);
    ::unsetenv("XDG_RUNTIME_DIR");
    TShareConnection again = Connection("SRV1", gFleet.User1, gFleet.Password1);
    EXPECT_EQ(NetConnect(again), 0);
}

TEST_F(Fleet, EachFailureHasItsOwnCode)
{
    struct {
        const char* Computer;
        int Code;
    } const cases[] = {
        {"SRVNEW", ENOKEY},          {"SRVCHANGED", EKEYREJECTED},
        {"SRVCLOSED", ECONNREFUSED}, {"tslssh-nohost.invalid", ENXIO},
        {"SRVNOKEY", EACCES},        {"-oProxyCommand=touch /tmp/tslssh-owned", EINVAL},
        {"SRV1 SRV2", EINVAL},
    };
    for (const auto& c : cases) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Vantor.Run(c.Computer, "LIST"), OpenFailure(c.Code)) << c.Computer;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << c.Computer;
    }
    EXPECT_NE(::access("/tmp/tslssh-owned", F_OK), 0);
}

TEST_F(Fleet, CredentialConnectionFailures)
{
    const std::string& user = gFleet.User1;
    const std::string& password = gFleet.Password1;
    const std::string failed = "Failed password for " + user + " ";
    const std::string anyPassword = " password for " + user + " ";
    // A wrong password: exactly one attempt, refused; the plug-in then has no master.
    const size_t failedBefore = gFleet.CountInLog(failed);
    TShareConnection wrong = Connection("SRVNOKEY", user, "wrong");
    EXPECT_EQ(NetConnect(wrong), EACCES);
    EXPECT_FALSE(wrong.HoldsMaster());
    EXPECT_EQ(gFleet.CountInLog(failed), failedBefore + 1);
    EXPECT_EQ(Vantor.Run("SRVNOKEY", "LIST", {Account(user)}), OpenFailure(EACCES));
    // Host keys are checked before any password leaves.
    const size_t passwordsBefore = gFleet.CountInLog(anyPassword);
    struct {
        const char* Computer;
        int Code;
    } const cases[] = {
        {"SRVNEW", ENOKEY},
        {"SRVCHANGED", EKEYREJECTED},
        {"SRVCLOSED", ECONNREFUSED},
        {"-oProxyCommand=x", EINVAL},
        {"LocalHost", 0}, // needs nothing
    };
    for (const auto& c : cases) {
        TShareConnection connection = Connection(c.Computer, user, password);
        EXPECT_EQ(NetConnect(connection), c.Code) << c.Computer;
        EXPECT_FALSE(connection.HoldsMaster()) << c.Computer;
    }
    EXPECT_EQ(gFleet.CountInLog(anyPassword), passwordsBefore);
    // A domain reaches the server as DOMAIN\user, which no account has.
    const std::string invalid = "Invalid user CORP\\\\" + user + " ";
    const size_t invalidBefore = gFleet.CountInLog(invalid);
    TShareConnection domain = Connection("SRVNOKEY", "CORP\\" + user, password);
    EXPECT_EQ(NetConnect(domain), EACCES);
    EXPECT_EQ(gFleet.CountInLog(invalid), invalidBefore + 1);
}

double ThreadCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Once the password is handed over, the connection waits for ssh without
// spinning: a refused password keeps ssh busy for seconds (the server's
// delay), and this thread must stay all but idle meanwhile. A contract with
// a generous bound, not a measure of speed.
TEST_F(Fleet, WaitingForSshAfterTheHandOverCostsNoCpu)
{
    for (const std::string& password : {std::string("wrong"), gFleet.Password1}) {
        TShareConnection connection = Connection("SRVNOKEY", gFleet.User1, password);
        const auto start = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuSeconds();
        const int result = NetConnect(connection);
        const double used = ThreadCpuSeconds() - cpu;
        EXPECT_EQ(result, password == "wrong" ? EACCES : 0);
        EXPECT_LT(used, 0.5)
            << "CPU seconds in a connection of "
            << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
            << " s";
    }
}

// With a jump host on the way, the jump asks for its own password: the
// helper answers only the question for the user and host being connected,
// so the password given never reaches the jump host. (Refused, ssh offers
// the jump an empty password, which fails.)
TEST_F(Fleet, APasswordGoesToNoJumpHost)
{
    const std::string jumpPassword = "Accepted password for " + gFleet.User2 + " ";
    const size_t before = gFleet.CountInLog(jumpPassword);
    TShareConnection jump = Connection("SRVJUMP", gFleet.User2, gFleet.Password2);
    EXPECT_NE(NetConnect(jump), 0);
    EXPECT_FALSE(jump.HoldsMaster());
    EXPECT_EQ(gFleet.CountInLog(jumpPassword), before) << gFleet.SshdLog();
}

// The askpass helper holds the password as a process that neither dumps
// core nor lets the same user read its memory: its /proc files are root's.
TEST_F(Fleet, TheAskpassHelperCannotBeReadByItsOwnUser)
{
    char pattern[] = "/tmp/tslssh-helper-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string socketPath = std::string(pattern) + "/s.pw";
    sshlink::TFileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener.Get(), 1), 0);

    sshlink::TProcessRun run;
    run.Argv = {ProgramFolder() + "/larkspan-askpass", "u@h's password: "};
    run.ExtraEnv = {"TESSALINE_ASKPASS_SOCKET=" + socketPath, "TESSALINE_ASKPASS_USER=u",
                    "TESSALINE_ASKPASS_HOST=h"};
    run.WatchFd = listener.Get();
    uid_t helperOwner = ::geteuid();
    run.OnWatchFd = [&] {
        sshlink::TFileDescriptor peer(::accept(listener.Get(), nullptr, nullptr));
        ucred helper{};
        socklen_t length = sizeof(helper);
        struct stat st {};
        if (::getsockopt(peer.Get(), SOL_SOCKET, SO_PEERCRED, &helper, &length) == 0 &&
            ::stat(("/proc/" + std::to_string(helper.pid) + "/environ").c_str(), &st) == 0)
            helperOwner = st.st_uid;
        ::send(peer.Get(), "pw", 2, MSG_NOSIGNAL);
        return false;
    };
    sshlink::TProcessResult result;
    ASSERT_TRUE(sshlink::RunProcess(run, result));
    std::system(("rm -rf '" + std::string(pattern) + "'").c_str());
    EXPECT_EQ(result.Out, "pw\n");
    ASSERT_NE(::geteuid(), 0u) << "runs as the fleet's client";
    EXPECT_EQ(helperOwner, 0u) << "the helper stayed dumpable";
}

TEST_F(Fleet, OnlyOurOwnMasterIsEndedAndItIsKeptAfterItsConnection)
{
    TShareConnection first = Connection("SRV2");
    ASSERT_EQ(NetConnect(first), 0);
    EXPECT_TRUE(IsListing(Vantor.Run("SRV2", "LIST")));
    const std::string dir = sshlink::ControlDirectory();
    const std::string keys = sshlink::ControlSocketPath(dir, "SRV2", "");
    EXPECT_EQ(::access(keys.c_str(), F_OK), 0);
    const pid_t keysMaster = sshlink::MasterAlive(keys, 5000);

    // A connection as another user (here the same account, named) gets a
    // master of its own and leaves the first one's.
    TShareConnection second = Connection("SRV2", gFleet.Client);
    ASSERT_EQ(NetConnect(second), 0);
    const std::string socket = sshlink::ControlSocketPath(dir, "SRV2", gFleet.Client);
    const pid_t master = sshlink::MasterAlive(socket, 5000);
    ASSERT_GT(master, 0);
    EXPECT_NE(master, keysMaster);
    EXPECT_EQ(sshlink::MasterAlive(keys, 5000), keysMaster);
    EXPECT_EQ(NetDisconnect(first), 0);
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master);
    TShareConnection none = Connection("SRV2");
    EXPECT_EQ(NetDisconnect(none), ENOTCONN) << "a connection that opened nothing ends nothing";
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master);

    // The hold goes where its connection goes; when it goes, the registry
    // keeps the master until it ends them all.
    {
        TShareConnection moved = std::move(second);
        EXPECT_TRUE(moved.HoldsMaster());
        EXPECT_FALSE(second.HoldsMaster());
        second = Connection("SRV2");
        EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master);
    }
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master);
    Masters->EndAll();
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), 0);
    EXPECT_EQ(sshlink::MasterAlive(keys, 5000), 0);
    EXPECT_TRUE(tslssh::MastersGone(socket));
    EXPECT_TRUE(tslssh::MastersGone(keys));
}

// Two runs against one computer at once (a refresh while a run still
// works): with the same credentials they share one master, and a later run
// takes the one kept; started together they leave no second, untracked one.
TEST_F(Fleet, RunsAgainstOneComputerShareItsMaster)
{
    const std::string socket =
        sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV2", gFleet.User1);
    const std::string login = "Accepted password for " + gFleet.User1 + " ";
    const size_t loginsBefore = gFleet.CountInLog(login);
    TShareConnection first = Connection("SRV2", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(first), 0);
    const pid_t master = sshlink::MasterAlive(socket, 5000);
    ASSERT_GT(master, 0);
    TShareConnection second = Connection("SRV2", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(second), 0);
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master) << "the first run's master was ended";
    EXPECT_EQ(NetDisconnect(first), 0);
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master) << "ended under the second run";
    EXPECT_EQ(NetDisconnect(second), 0);
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master) << "not kept after the last run";
    TShareConnection later = Connection("SRV2", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(later), 0);
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master) << "the kept master was not taken";
    EXPECT_EQ(gFleet.CountInLogReaching(login, loginsBefore + 1), loginsBefore + 1)
        << "one login for three runs";
    EXPECT_EQ(NetDisconnect(later), 0);
    Masters->EndAll();
    EXPECT_TRUE(tslssh::MastersGone(socket));

    const std::string keys = sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV2", "");
    for (int round = 0; round < 3; ++round) {
        TShareConnection a = Connection("SRV2"), b = Connection("SRV2");
        int resultA = -1, resultB = -1;
        std::thread other([&] { resultA = NetConnect(a); });
        resultB = NetConnect(b);
        other.join();
        EXPECT_EQ(resultA, 0);
        EXPECT_EQ(resultB, 0);
        EXPECT_EQ(tslssh::MastersNaming(keys).size(), 1u) << "round " << round;
        EXPECT_EQ(NetDisconnect(a), 0);
        EXPECT_EQ(NetDisconnect(b), 0);
        EXPECT_EQ(tslssh::MastersNaming(keys).size(), 1u) << "round " << round;
        Masters->EndAll();
        EXPECT_TRUE(tslssh::MastersGone(keys)) << "round " << round;
    }
}

// Another password for an account is a new login: its kept master is
// replaced, never taken for it. Another account gets a master of its own,
// and the first one's stays for it. A wrong password leaves no master at all.
TEST_F(Fleet, OtherCredentialsReplaceTheKeptMaster)
{
    const std::string dir = sshlink::ControlDirectory();
    struct {
        const char* Name;
        std::string User, Password;
        int Result;
        bool bNewLogin;
    } const cases[] = {
        {"first login", gFleet.User1, gFleet.Password1, 0, true},
        {"another user", gFleet.User2, gFleet.Password2, 0, true},
        {"back to the first", gFleet.User1, gFleet.Password1, 0, false},
        {"a wrong password", gFleet.User1, "wrong", EACCES, false},
    };
    std::map<std::string, pid_t> before;
    for (const auto& c : cases) {
        const std::string socket = sshlink::ControlSocketPath(dir, "SRVNOKEY", c.User);
        const std::string login = "Accepted password for " + c.User + " ";
        const size_t loginsBefore = gFleet.CountInLog(login);
        TShareConnection connection = Connection("SRVNOKEY", c.User, c.Password);
        EXPECT_EQ(NetConnect(connection), c.Result) << c.Name;
        const pid_t master = sshlink::MasterAlive(socket, 5000);
        const size_t expected = loginsBefore + (c.bNewLogin ? 1 : 0);
        EXPECT_EQ(gFleet.CountInLogReaching(login, expected), expected) << c.Name;
        EXPECT_EQ(master == before[c.User], !c.bNewLogin && c.Result == 0) << c.Name;
        EXPECT_EQ(master != 0, c.Result == 0) << c.Name;
        EXPECT_EQ(tslssh::MastersNaming(socket).size(), c.Result == 0 ? 1u : 0u) << c.Name;
        if (c.Result != 0) {
            EXPECT_EQ(Vantor.Run("SRVNOKEY", "LIST", {Account(c.User)}), OpenFailure(EACCES))
                << c.Name;
        }
        before[c.User] = master;
    }
    // The other account's master was left alone throughout.
    EXPECT_EQ(sshlink::MasterAlive(sshlink::ControlSocketPath(dir, "SRVNOKEY", gFleet.User2), 5000),
              before[gFleet.User2]);
}

// A master opened for one account never carries a call for another: not
// through the socket names (each account has its own), and not when a master
// of that account sits at another account's socket (as one a program that
// names sockets otherwise could leave). SRVNOKEY has no key of the client, so
// a call that does not ride on a master fails.
TEST_F(Fleet, AMasterOfOneAccountNeverServesAnother)
{
    const std::string dir = sshlink::ControlDirectory();
    TShareConnection first = Connection("SRVNOKEY", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(first), 0);
    EXPECT_TRUE(IsListing(Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User1)})));
    EXPECT_EQ(Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User2)}), OpenFailure(EACCES));
    EXPECT_EQ(Vantor.Run("SRVNOKEY", "LIST"), OpenFailure(EACCES)) << "the client's own default";

    // The first account's master planted at the second account's socket.
    const std::string second = sshlink::ControlSocketPath(dir, "SRVNOKEY", gFleet.User2);
    int error = 0;
    const pid_t planted =
        StartSshMaster(dir, second, "SRVNOKEY", gFleet.User1, gFleet.Password1, 60, error);
    ASSERT_GT(planted, 0) << error;
    EXPECT_EQ(sshlink::MasterAlive(second, 5000), planted);
    const std::string answer =
        Vantor.Run("SRVNOKEY", "KILL_PROCESS",
                   {Account(gFleet.User2), {"PROCESS_ID", "1"}, {"SUDO_PASSWORD", "secret"}});
    EXPECT_EQ(answer, OpenFailure(EACCES)) << "the planted master carried the command";
    EXPECT_EQ(Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User2)}), OpenFailure(EACCES));
    EXPECT_EQ(EndSshMaster(dir, second, planted), 0);
    EXPECT_TRUE(tslssh::MastersGone(second));
    // The first account's own master serves it as before.
    EXPECT_TRUE(IsListing(Vantor.Run("SRVNOKEY", "LIST", {Account(gFleet.User1)})));
}

// A master let go and left alone ends by itself after the idle time-out,
// with nothing of the program around: what keeps a killed program from
// leaving masters behind. The next run logs in anew.
TEST_F(Fleet, AnIdleMasterEndsByItself)
{
    constexpr auto idle = std::chrono::seconds(3);
    Masters->SetIdleTimeout(idle);
    const std::string socket =
        sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV2", gFleet.User1);
    const std::string login = "Accepted password for " + gFleet.User1 + " ";
    const size_t loginsBefore = gFleet.CountInLog(login);
    {
        TShareConnection connection = Connection("SRV2", gFleet.User1, gFleet.Password1);
        ASSERT_EQ(NetConnect(connection), 0);
        EXPECT_TRUE(IsListing(Vantor.Run("SRV2", "LIST", {Account(gFleet.User1)})));
    }
    const auto released = std::chrono::steady_clock::now();
    ASSERT_EQ(tslssh::MastersNaming(socket).size(), 1u);
    EXPECT_TRUE(tslssh::MastersGone(socket, idle + std::chrono::seconds(5)));
    EXPECT_GE(std::chrono::steady_clock::now() - released, idle - std::chrono::seconds(1));
    EXPECT_NE(::access(socket.c_str(), F_OK), 0) << "the socket went with it";

    TShareConnection again = Connection("SRV2", gFleet.User1, gFleet.Password1);
    ASSERT_EQ(NetConnect(again), 0);
    EXPECT_EQ(gFleet.CountInLogReaching(login, loginsBefore + 2), loginsBefore + 2);
}

// The plug-in speaks to a real master itself: what goes in comes out
// whole, both ways, with the remote exit status.
TEST_F(Fleet, SessionsSpokenToTheMasterDirectly)
{
    TShareConnection srv2 = Connection("SRV2");
    ASSERT_EQ(NetConnect(srv2), 0);
    const std::string socket = sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV2", "");
    const pid_t master = sshlink::MasterAlive(socket, 5000);
    ASSERT_GT(master, 0);
    EXPECT_EQ(ReadWhole("/proc/" + std::to_string(master) + "/comm"), "ssh\n");

    std::string input;
    for (int i = 0; input.size() < (1u << 20); ++i)
        input += "line " + std::to_string(i) + " $(id) `id` ';' \"\n";
    sshlink::TProcessResult result;
    ASSERT_TRUE(sshlink::RunOverMaster(socket, "cat; echo done >&2; exit 5", input, 30000, result));
    EXPECT_TRUE(result.bExited);
    EXPECT_EQ(result.ExitCode, 5);
    EXPECT_TRUE(result.Out == input)
        << result.Out.size() << " of " << input.size() << " bytes came back";
    EXPECT_EQ(result.Err, "done\n");

    EXPECT_EQ(NetDisconnect(srv2), 0);
    Masters->EndAll();
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), 0);
    EXPECT_FALSE(sshlink::RunOverMaster(socket, "true", "", 5000, result))
        << "no master: ssh connects itself";
}

TEST_F(Fleet, CommandsActOnWhatTheTestStartedThere)
{
    TShareConnection srv1 = Connection("SRV1");
    ASSERT_EQ(NetConnect(srv1), 0);

    // KILL_PROCESS
    TRemoteCommand sleeper("echo $$; exec sleep 600", false);
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    const std::string sleeperPid = sleeper.Word(0);
    ASSERT_TRUE(FindPid(Rows(Vantor.Run("SRV1", "LIST")), sleeperPid));
    std::string answer = Vantor.Run("SRV1", "KILL_PROCESS", {{"PROCESS_ID", sleeperPid}});
    EXPECT_TRUE(IsListing(answer)) << answer;
    EXPECT_FALSE(FindPid(Rows(answer), sleeperPid));
    EXPECT_TRUE(sleeper.Ended(10000));
    EXPECT_TRUE(EventuallyListed(Vantor, [&](const auto& r) { return !FindPid(r, sleeperPid); }));

    // Refusals with their codes. Another user's process goes to the server's
    // sudo, which wants a password that a login with keys does not have.
    EXPECT_EQ(Vantor.Run("SRV1", "KILL_PROCESS", {{"PROCESS_ID", "1"}}),
              " ERROR: Could not kill process (" + std::to_string(gFleet.bSudo ? ENODATA : ENOPKG) +
                  ")");
    EXPECT_EQ(Vantor.Run("SRV1", "KILL_PROCESS", {{"PROCESS_ID", "-1"}}),
              " ERROR: Could not kill process (3)");
    EXPECT_EQ(Vantor.Run("SRV1", "DISCONNECT_SESSION", {{"SESSION_ID", "0"}}),
              " ERROR: Could not disconnect session (1)");
    EXPECT_EQ(Vantor.Run("SRV1", "LOGOFF_SESSION", {{"SESSION_ID", "0"}}),
              " ERROR: Could not logoff session (1)");

    // SEND_MESSAGE to a session with a terminal: the text arrives, runs nothing.
    TRemoteCommand terminal("echo $(cat /proc/self/sessionid) ready; exec cat", true);
    ASSERT_TRUE(terminal.ReadUntil("ready"));
    const std::string session = terminal.Word(0);
    const std::string message =
        "Hello $(touch /tmp/tslssh-msg) `touch /tmp/tslssh-msg2`; 'q' \"d\"\nline two";
    answer = Vantor.Run("SRV1", "SEND_MESSAGE",
                        {{"SESSION_ID", session}, {"MESSAGE", message}, {"TITLE", "Notice $(id)"}});
    EXPECT_TRUE(IsListing(answer)) << answer;
    EXPECT_TRUE(terminal.ReadUntil("line two")) << terminal.Text();
    EXPECT_NE(
        terminal.Text().find("Hello $(touch /tmp/tslssh-msg) `touch /tmp/tslssh-msg2`; 'q' \"d\""),
        std::string::npos)
        << terminal.Text();
    EXPECT_NE(terminal.Text().find("Notice $(id)"), std::string::npos);
    EXPECT_NE(::access("/tmp/tslssh-msg", F_OK), 0);
    EXPECT_NE(::access("/tmp/tslssh-msg2", F_OK), 0);

    // DISCONNECT_SESSION hangs the session up.
    answer = Vantor.Run("SRV1", "DISCONNECT_SESSION", {{"SESSION_ID", session}});
    EXPECT_TRUE(IsListing(answer)) << answer;
    for (const TRow& row : Rows(answer))
        EXPECT_NE(row.Session, session);
    EXPECT_TRUE(terminal.Ended(10000));

    // LOGOFF_SESSION: what ignores SIGTERM is killed after the grace period.
    TRemoteCommand stubborn("trap '' TERM HUP; echo $(cat /proc/self/sessionid) $$; exec sleep 600",
                            false);
    ASSERT_TRUE(stubborn.ReadUntil("\n"));
    const std::string stubbornSession = stubborn.Word(0);
    const std::string stubbornPid = stubborn.Word(1);
    ASSERT_TRUE(FindPid(Rows(Vantor.Run("SRV1", "LIST")), stubbornPid));
    answer = Vantor.Run("SRV1", "LOGOFF_SESSION", {{"SESSION_ID", stubbornSession}});
    EXPECT_TRUE(IsListing(answer)) << answer;
    for (const TRow& row : Rows(answer))
        EXPECT_NE(row.Session, stubbornSession);
    EXPECT_TRUE(EventuallyListed(Vantor, [&](const auto& r) { return !FindPid(r, stubbornPid); }));
    EXPECT_TRUE(stubborn.Ended(10000));
}

// A real account whose name holds a comma: both providers list its session
// under the whole name, as one quoted value, and the row's ids act on the
// very process.
TEST_F(Fleet, UserNameWithACommaStaysOneValue)
{
    ASSERT_NE(gFleet.CommaUser.find(','), std::string::npos);
    TRemoteCommand sleeper("echo $$; exec sleep 600", false, gFleet.CommaUser + "@SRV1");
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    const std::string pid = sleeper.Word(0);
    for (const char* computer : {"SRV1", "LocalHost"}) {
        const std::string listing = Vantor.Run(computer, "LIST");
        EXPECT_NE(listing.find("," + pid + ","), std::string::npos) << computer;
        EXPECT_NE(listing.find(",\"" + gFleet.CommaUser + "\"\r\n"), std::string::npos) << computer;
        const std::vector<TRow> rows = Rows(listing);
        const TRow* row = FindPid(rows, pid);
        ASSERT_TRUE(row) << computer;
        EXPECT_EQ(row->User, gFleet.CommaUser) << computer;
        EXPECT_EQ(row->Name, "sleep") << computer;
    }
    // As that account (its key is the client's), the row's ids kill the sleeper.
    TShareConnection asOwner = Connection("SRV1", gFleet.CommaUser);
    ASSERT_EQ(NetConnect(asOwner), 0);
    const TRow row = *FindPid(Rows(Vantor.Run("SRV1", "LIST", {Account(gFleet.CommaUser)})), pid);
    const std::string answer = Vantor.Run(
        "SRV1", "KILL_PROCESS",
        {Account(gFleet.CommaUser), {"PROCESS_ID", row.Pid}, {"SESSION_ID", row.Session}});
    EXPECT_TRUE(IsListing(answer)) << answer;
    EXPECT_TRUE(sleeper.Ended(10000));
}

// A kill under a refused password, through the worker as the screen runs it:
// the computer gets its error line, the process lives on, and nothing logged
// in with the client's own key meanwhile.
TEST_F(Fleet, AFailedLoginNeverBecomesTheKeysIdentity)
{
    TRemoteCommand sleeper("echo $$; exec sleep 600", false);
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    const std::string pid = sleeper.Word(0);
    const std::string keyLogin = "Accepted publickey for " + gFleet.Client + " ";
    const size_t keyLoginsBefore = gFleet.CountInLog(keyLogin);

    const std::vector<std::string> answers =
        RunThroughWorker("SRV1", gFleet.User1, "wrong", "KILL_PROCESS",
                         {{{"PROCESS_ID", QString::fromStdString(pid)}}});
    EXPECT_EQ(answers, std::vector<std::string>{OpenFailure(EACCES)});
    EXPECT_EQ(::kill(static_cast<pid_t>(std::stoi(pid)), 0), 0) << "the process still lives";
    EXPECT_EQ(gFleet.CountInLog(keyLogin), keyLoginsBefore);
    // Without a terminal the sleeper outlives its ssh client: end it here, so
    // later tests see only the sessions they make.
    ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL);
    EXPECT_TRUE(sleeper.Ended(10000));
}

// A kill names the session its process was listed in: a process id that
// now belongs to another session is refused (ESRCH) and not signalled, on
// the server as on the local computer; the right session kills.
TEST_F(Fleet, AKillActsOnlyWithinTheSessionItNames)
{
    TRemoteCommand sleeper("echo $(cat /proc/self/sessionid) $$; exec sleep 600", false);
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    const std::string session = sleeper.Word(0), pid = sleeper.Word(1);
    const std::string other = std::to_string(std::stoul(session) + 1);
    for (const char* computer : {"SRV1", "LocalHost"}) {
        EXPECT_EQ(
            Vantor.Run(computer, "KILL_PROCESS", {{"PROCESS_ID", pid}, {"SESSION_ID", other}}),
            " ERROR: Could not kill process (" + std::to_string(ESRCH) + ")")
            << computer;
        EXPECT_EQ(::kill(static_cast<pid_t>(std::stoi(pid)), 0), 0) << computer;
    }
    const std::string answer =
        Vantor.Run("SRV1", "KILL_PROCESS", {{"PROCESS_ID", pid}, {"SESSION_ID", session}});
    EXPECT_TRUE(IsListing(answer)) << answer;
    EXPECT_TRUE(sleeper.Ended(10000));
}

// The connection the plug-in came by is no session of the server: neither
// with ssh connecting by itself nor over a master; and logging off every
// session of the login user leaves it standing.
TEST_F(Fleet, OwnConnectionIsNoSessionOfTheServer)
{
    const std::string started = "echo $(cat /proc/self/sessionid) $$; exec sleep 600";
    TRemoteCommand first(started, false), second(started, false);
    ASSERT_TRUE(first.ReadUntil("\n"));
    ASSERT_TRUE(second.ReadUntil("\n"));
    const std::set<std::string> real{first.Word(0), second.Word(0)};
    auto userSessions = [](const std::string& Listing) {
        std::set<std::string> sessions;
        for (const TRow& row : Rows(Listing))
            if (row.User == gFleet.Client)
                sessions.insert(row.Session);
        return sessions;
    };
    // ssh by itself, twice: each call's connection is a new session there.
    for (int i = 0; i < 2; ++i) {
        std::string listing = Vantor.Run("SRV1", "LIST");
        ASSERT_TRUE(IsListing(listing)) << listing;
        EXPECT_EQ(userSessions(listing), real) << listing;
    }

    TShareConnection srv1 = Connection("SRV1");
    ASSERT_EQ(NetConnect(srv1), 0);
    const std::string socket = sshlink::ControlSocketPath(sshlink::ControlDirectory(), "SRV1", "");
    const pid_t master = sshlink::MasterAlive(socket, 5000);
    ASSERT_GT(master, 0);
    // The master's own session on the server: where its channels run.
    sshlink::TProcessResult result;
    ASSERT_TRUE(sshlink::RunOverMaster(socket, "cat /proc/self/sessionid", "", 10000, result));
    const std::string own = result.Out.substr(0, result.Out.find_first_not_of("0123456789"));
    ASSERT_FALSE(own.empty());
    ASSERT_EQ(real.count(own), 0u);
    for (int i = 0; i < 2; ++i) {
        std::string listing = Vantor.Run("SRV1", "LIST");
        ASSERT_TRUE(IsListing(listing)) << listing;
        EXPECT_EQ(userSessions(listing), real) << listing;
    }

    // Log off every session the listing shows for the user, as one run.
    std::vector<std::vector<std::pair<std::string, std::string>>> requests;
    for (const std::string& session : real)
        requests.push_back({{"SESSION_ID", session}, {"MORE_FOLLOWS", "1"}});
    requests.back().pop_back();
    std::vector<std::string> answers = Vantor.RunAll("SRV1", "LOGOFF_SESSION", requests);
    EXPECT_EQ(answers.front(), "OK");
    ASSERT_TRUE(IsListing(answers.back())) << answers.back();
    EXPECT_TRUE(userSessions(answers.back()).empty()) << answers.back();
    EXPECT_TRUE(first.Ended(10000));
    EXPECT_TRUE(second.Ended(10000));

    // Our own session, named by hand, is refused; the master stands.
    const std::pair<const char*, const char*> refusals[] = {
        {"LOGOFF_SESSION", " ERROR: Could not logoff session (35)"},
        {"DISCONNECT_SESSION", " ERROR: Could not disconnect session (35)"},
        {"SEND_MESSAGE", " ERROR: Could not send message (35)"},
    };
    for (const auto& [action, refusal] : refusals)
        EXPECT_EQ(Vantor.Run("SRV1", action, {{"SESSION_ID", own}}), refusal);
    EXPECT_EQ(sshlink::MasterAlive(socket, 5000), master);
    EXPECT_TRUE(IsListing(Vantor.Run("SRV1", "LIST")));
}

// The rows of a listing with details, each with all its columns.
std::vector<std::vector<std::string>> DetailRows(const std::string& Listing)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(Listing);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        rows.push_back(Fields(line));
        EXPECT_EQ(rows.back().size(), 15u) << line;
        rows.back().resize(15);
    }
    return rows;
}

// The columns of a listing with details, as the interface header names them.
enum {
    kPid = 2,
    kSession = 3,
    kOwner = 5,
    kCpu,
    kMemory,
    kAge,
    kKind,
    kState,
    kClient,
    kLogon,
    kSince,
    kIdle
};

// The session's own row (its first) and the row of process Pid.
struct TDetailRows {
    std::vector<std::string> Session, Process;
};
TDetailRows FindDetails(const std::string& Listing, const std::string& Session,
                        const std::string& Pid)
{
    TDetailRows found;
    for (const std::vector<std::string>& row : DetailRows(Listing)) {
        if (row[kSession] == Session && found.Session.empty())
            found.Session = row;
        if (row[kPid] == Pid)
            found.Process = row;
    }
    return found;
}

bool InWindow(const std::string& Seconds, time_t From, time_t To)
{
    if (Seconds.empty() || Seconds.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long long value = std::stoll(Seconds);
    return value >= From - 2 && value <= To + 2;
}

// An ssh login of the client's as the details show it: kind ssh from a
// loopback address, active; once its connection is gone with a process left
// behind (setsid), disconnected since that process began, still listed.
TEST_F(Fleet, DetailsOfAnSshSessionConnectedThenLeftBehind)
{
    TShareConnection srv1 = Connection("SRV1");
    ASSERT_EQ(NetConnect(srv1), 0);
    const time_t started = ::time(nullptr);
    auto terminal = std::make_unique<TRemoteCommand>(
        "setsid sleep 300 </dev/null >/dev/null 2>&1 & echo $(cat /proc/self/sessionid) $! ready; "
        "exec cat",
        true);
    ASSERT_TRUE(terminal->ReadUntil("ready"));
    const std::string session = terminal->Word(0), sleeper = terminal->Word(1);
    const std::vector<std::pair<std::string, std::string>> details = {{VANTOR_VALUE_DETAILS, "1"}};

    std::string listing = Vantor.Run("SRV1", "LIST", details);
    ASSERT_EQ(listing.rfind(VANTOR_DETAILS_HEADER, 0), 0u) << listing.substr(0, 300);
    TDetailRows rows = FindDetails(listing, session, sleeper);
    ASSERT_FALSE(rows.Session.empty()) << listing;
    ASSERT_FALSE(rows.Process.empty()) << "the sleeper " << sleeper;
    EXPECT_EQ(rows.Session[kKind], "ssh");
    EXPECT_EQ(rows.Session[kState], "active");
    EXPECT_EQ(rows.Session[kClient].rfind("127.", 0), 0u) << rows.Session[kClient];
    EXPECT_TRUE(InWindow(rows.Session[kLogon], started, ::time(nullptr))) << rows.Session[kLogon];
    EXPECT_EQ(rows.Session[kSince], "") << "only while disconnected";
    ASSERT_FALSE(rows.Session[kIdle].empty()) << "a terminal session";
    EXPECT_LE(std::stoll(rows.Session[kIdle]), ::time(nullptr) - started + 2);
    EXPECT_EQ(rows.Process[1], "sleep");
    EXPECT_EQ(rows.Process[kOwner], gFleet.Client);
    EXPECT_GT(std::stoull(rows.Process[kMemory]), 0u);
    EXPECT_LE(std::stoull(rows.Process[kAge]), 1000ull * (::time(nullptr) - started + 2));
    EXPECT_LE(std::stoull(rows.Process[kCpu]), std::stoull(rows.Process[kAge]));

    // The connection ends; the sleeper stays in the session.
    terminal.reset();
    const time_t ended = ::time(nullptr);
    std::string state;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        listing = Vantor.Run("SRV1", "LIST", details);
        rows = FindDetails(listing, session, sleeper);
        state = rows.Session.empty() ? "" : rows.Session[kState];
        if (state == "disconnected")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(state, "disconnected") << listing;
    EXPECT_FALSE(rows.Process.empty()) << "the sleeper is still listed";
    EXPECT_EQ(rows.Session[kKind], "ssh") << "from the sleeper's SSH_CONNECTION";
    EXPECT_EQ(rows.Session[kClient].rfind("127.", 0), 0u) << rows.Session[kClient];
    EXPECT_TRUE(InWindow(rows.Session[kSince], started, ended)) << rows.Session[kSince];
    EXPECT_TRUE(InWindow(rows.Session[kLogon], started, ended)) << rows.Session[kLogon];
    EXPECT_EQ(rows.Session[kIdle], "") << "no terminal is left";

    // A plain listing of the same server is as it always was.
    EXPECT_TRUE(IsListing(Vantor.Run("SRV1", "LIST")));

    ASSERT_EQ(::kill(static_cast<pid_t>(std::stoi(sleeper)), SIGKILL), 0);
    EXPECT_TRUE(EventuallyListed(Vantor, [&](const auto& r) { return !FindPid(r, sleeper); }));
}

TEST_F(Fleet, LocalAndRemoteProviderAgreeOnThisMachine)
{
    TRemoteCommand sleeper("echo $$; exec sleep 600", false);
    ASSERT_TRUE(sleeper.ReadUntil("\n"));
    std::vector<TRow> remote = Rows(Vantor.Run("SRV1", "LIST"));
    std::vector<TRow> local = Rows(Vantor.Run("LocalHost", "LIST"));
    size_t compared = 0;
    for (const TRow& row : remote) {
        const TRow* same = FindPid(local, row.Pid);
        if (!same || same->Name != row.Name)
            continue; // came and went between the two listings
        ++compared;
        EXPECT_EQ(same->Session, row.Session) << row.Pid << " " << row.Name;
        EXPECT_EQ(same->User, row.User) << row.Pid << " " << row.Name;
    }
    EXPECT_GT(compared, 10u);
    const TRow* mine = FindPid(local, sleeper.Word(0));
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->User, gFleet.Client);
}

} // namespace
