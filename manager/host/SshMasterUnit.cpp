/*
 * Brings an OpenSSH control master up at a socket path, reports which one answers there, and ends
 * it by pid. Starting one clears the path, resolves the names the password prompt will carry, runs
 * ssh while serving the password hand-over, and then asks the socket for the pid. TSshMaster keeps
 * the outcome as registry, path and pid; a pid of 0 means that nothing is held. Failures travel as
 * int codes, with 0 for success.
 */
#include "SshMasterUnit.h"

#include "MasterRegistryUnit.h"
#include "PasswordHandOverUnit.h"
#include "ProgramFolderUnit.h"
#include "sshlink/Askpass.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshDestination.h"
#include "sshlink/SshError.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

using namespace sshlink;

// Connecting may take ssh's own connect time-out plus authentication.
constexpr int kMasterTimeoutMs = (kConnectTimeoutSeconds + 20) * 1000;
constexpr int kControlTimeoutMs = 5000;

// A socket left at the control path (an earlier master, or one that died)
// would keep ssh from opening a new master there.
int ClearControlPath(const std::string& ControlPath)
{
    struct stat st {};
    if (::lstat(ControlPath.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    // lstat does not follow a symbolic link, so a link fails the socket test here, as does a
    // socket of another user; neither is removed.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return EPERM;
    // The old master is ended while its socket still exists, since the socket is the way to reach
    // it. The path is unlinked whether or not that worked.
    if (MasterAlive(ControlPath, kControlTimeoutMs) != 0)
        TerminateMaster(ControlPath, kControlTimeoutMs);
    // A master that ended may have removed its socket already, so a missing file counts as
    // success.
    if (::unlink(ControlPath.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

// The user and host that ssh will name when it asks for the password.
int ResolveDestination(const std::string& Computer, const std::string& User,
                       std::string& ExpectedUser, std::string& ExpectedHost)
{
    TProcessRun run;
    run.Argv = ResolveArgv(Computer, User);
    run.TimeoutMs = kControlTimeoutMs;
    TProcessResult result;
    RunProcess(run, result);
    if (!result.bExited || result.ExitCode != 0)
        return static_cast<int>(ErrorFromRun(result));
    // Without a user and host to expect, the start stops at EPROTO before the password is handed
    // over.
    return ParseResolvedDestination(result.Out, ExpectedUser, ExpectedHost) ? 0 : EPROTO;
}

} // namespace

pid_t StartSshMaster(const std::string& Dir, const std::string& ControlPath,
                     const std::string& Computer, const std::string& User,
                     std::string_view Password, int IdleSeconds, int& Error)
{
    if ((Error = ClearControlPath(ControlPath)) != 0)
        return 0;
    const bool bPassword = !Password.empty();
    TProcessRun run;
    run.Argv = MasterArgv(ControlPath, Computer, User, bPassword, IdleSeconds);
    run.TimeoutMs = kMasterTimeoutMs;
    run.bAwaitOutputEnd = false; // the master stays behind, holding ssh's output
    TPasswordHandOver handOver;
    if (bPassword) {
        // The helper answers only the prompt for the destination itself.
        std::string expectedUser, expectedHost;
        if ((Error = ResolveDestination(Computer, User, expectedUser, expectedHost)) != 0 ||
            (Error = handOver.Open(Dir, Password)) != 0)
            return 0;
        run.ExtraEnv = AskpassEnvironment(ProgramFolder().toStdString() + "/" + kAskpassHelperName,
                                          handOver.Path(), expectedUser, expectedHost);
        run.WatchFd = handOver.Fd();
        // The callback refers to handOver, which must therefore outlive RunProcess; that is why it
        // is declared outside this block.
        run.OnWatchFd = [&handOver] { return handOver.Serve(); };
    }
    TProcessResult result;
    RunProcess(run, result);
    if (!result.bExited || result.ExitCode != 0) {
        Error = static_cast<int>(ErrorFromRun(result));
        return 0;
    }
    // The pid is asked of the socket because the ssh that was run has already exited. No answer
    // gives ECONNRESET, even after exit status 0.
    const pid_t pid = MasterAlive(ControlPath, kControlTimeoutMs);
    Error = pid == 0 ? ECONNRESET : 0;
    return pid;
}

pid_t SshMasterAt(const std::string& ControlPath)
{
    return MasterAlive(ControlPath, kControlTimeoutMs);
}

int EndSshMaster(const std::string& Dir, const std::string& ControlPath, pid_t Pid)
{
    int error = 0;
    // The folder is checked before every use of a socket in it.
    if (!CheckControlDirectory(Dir, false, error))
        return error;
    // Another master may have replaced ours since: leave that one.
    if (MasterAlive(ControlPath, kControlTimeoutMs) != Pid)
        return ENOTCONN;
    return TerminateMaster(ControlPath, kControlTimeoutMs) ? 0 : ECONNRESET;
}

TSshMaster::TSshMaster(std::shared_ptr<TMasterRegistry> Registry, std::string ControlPath,
                       pid_t Pid)
    : poRegistry(std::move(Registry)), sControlPath(std::move(ControlPath)), iPid(Pid)
{
}

TSshMaster::~TSshMaster() { Release(); }

// Zeroing the source's pid leaves its destructor nothing to release, so the hold is let go once.
TSshMaster::TSshMaster(TSshMaster&& Other) noexcept
    : poRegistry(std::move(Other.poRegistry)), sControlPath(std::move(Other.sControlPath)),
      iPid(std::exchange(Other.iPid, 0))
{
}

TSshMaster& TSshMaster::operator=(TSshMaster&& Other) noexcept
{
    // On self-assignment, Release would give up the very master that is to be kept.
    if (this != &Other) {
        Release();
        poRegistry = std::move(Other.poRegistry);
        sControlPath = std::move(Other.sControlPath);
        iPid = std::exchange(Other.iPid, 0);
    }
    return *this;
}

int TSshMaster::Release()
{
    if (!Held())
        return ENOTCONN;
    // The hold is cleared before the call, so a second Release or the destructor finds nothing
    // held. The local pointer keeps the registry alive until its Release returns, even if this was
    // the last reference.
    const pid_t pid = std::exchange(iPid, 0);
    std::shared_ptr<TMasterRegistry> registry = std::move(poRegistry);
    return registry->Release(sControlPath, pid);
}
