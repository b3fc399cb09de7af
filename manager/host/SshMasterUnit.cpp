#include "SshMasterUnit.h"

#include "PasswordHandOverUnit.h"
#include "ProgramFolderUnit.h"
#include "sshlink/Askpass.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshDestination.h"
#include "sshlink/SshError.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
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
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return EPERM;
    if (MasterAlive(ControlPath, kControlTimeoutMs) != 0)
        TerminateMaster(ControlPath, kControlTimeoutMs);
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
    return ParseResolvedDestination(result.Out, ExpectedUser, ExpectedHost) ? 0 : EPROTO;
}

// The masters this program opened, one entry per control socket. Opening and
// ending the master at a socket hold the entry's lock, so two runs against
// one computer (a refresh while a run still works) neither start two masters
// there (the second could not bind the socket and would stay behind,
// untracked) nor end each other's: connections with the same credentials
// share one master, which ends with the last of them.
struct TMasterEntry {
    std::mutex Lock;
    pid_t Pid = 0;       // the master we opened there; 0: none
    int iHolders = 0;    // connections that hold it
    QByteArray Identity; // whom it is logged in as (see Identity)
};

std::shared_ptr<TMasterEntry> EntryFor(const std::string& ControlPath)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<TMasterEntry>> entries;
    std::lock_guard<std::mutex> guard(lock);
    std::shared_ptr<TMasterEntry>& entry = entries[ControlPath];
    if (!entry)
        entry = std::make_shared<TMasterEntry>();
    return entry;
}

// User and password as a digest keyed with a random value of this process:
// equal credentials are recognised without the password being kept.
QByteArray Identity(const std::string& User, std::string_view Password)
{
    static const QByteArray key = [] {
        QByteArray k(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()),
                                              k.size() / qsizetype(sizeof(quint32)));
        return k;
    }();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(key);
    const quint64 userSize = User.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&userSize), sizeof(userSize)));
    hash.addData(QByteArrayView(User.data(), qsizetype(User.size())));
    hash.addData(QByteArrayView(Password.data(), qsizetype(Password.size())));
    return hash.result();
}

// Starts a master at ControlPath, ending whatever master was there: its pid,
// or 0 with Error set.
pid_t StartMaster(const std::string& Dir, const std::string& ControlPath,
                  const std::string& Computer, const std::string& User, std::string_view Password,
                  int& Error)
{
    if ((Error = ClearControlPath(ControlPath)) != 0)
        return 0;
    const bool bPassword = !Password.empty();
    TProcessRun run;
    run.Argv = MasterArgv(ControlPath, Computer, User, bPassword);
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
        run.OnWatchFd = [&handOver] { return handOver.Serve(); };
    }
    TProcessResult result;
    RunProcess(run, result);
    if (!result.bExited || result.ExitCode != 0) {
        Error = static_cast<int>(ErrorFromRun(result));
        return 0;
    }
    const pid_t pid = MasterAlive(ControlPath, kControlTimeoutMs);
    Error = pid == 0 ? ECONNRESET : 0;
    return pid;
}

} // namespace

TSshMaster::TSshMaster(std::string Dir, std::string ControlPath, pid_t Pid)
    : sDir(std::move(Dir)), sControlPath(std::move(ControlPath)), iPid(Pid)
{
}

TSshMaster::~TSshMaster() { End(); }

TSshMaster::TSshMaster(TSshMaster&& Other) noexcept
    : sDir(std::move(Other.sDir)), sControlPath(std::move(Other.sControlPath)),
      iPid(std::exchange(Other.iPid, 0))
{
}

TSshMaster& TSshMaster::operator=(TSshMaster&& Other) noexcept
{
    if (this != &Other) {
        End();
        sDir = std::move(Other.sDir);
        sControlPath = std::move(Other.sControlPath);
        iPid = std::exchange(Other.iPid, 0);
    }
    return *this;
}

int TSshMaster::Open(const std::string& Dir, const std::string& Computer, const std::string& User,
                     std::string_view Password, TSshMaster& Master)
{
    const std::string controlPath = ControlSocketPath(Dir, Computer);
    const std::shared_ptr<TMasterEntry> entry = EntryFor(controlPath);
    const QByteArray identity = Identity(User, Password);
    pid_t pid = 0;
    int error = 0;
    {
        std::lock_guard<std::mutex> guard(entry->Lock);
        if (entry->iHolders > 0 && entry->Identity == identity &&
            MasterAlive(controlPath, kControlTimeoutMs) == entry->Pid) {
            pid = entry->Pid;
        } else {
            // Another identity's master, or one that is gone: replaced.
            entry->Pid = 0;
            entry->iHolders = 0;
            if ((pid = StartMaster(Dir, controlPath, Computer, User, Password, error)) == 0)
                return error;
            entry->Pid = pid;
            entry->Identity = identity;
        }
        ++entry->iHolders;
    }
    // Outside the lock: letting go of a master Master held takes its lock.
    Master = TSshMaster(Dir, controlPath, pid);
    return 0;
}

int TSshMaster::End()
{
    if (!Held())
        return ENOTCONN;
    const pid_t pid = std::exchange(iPid, 0);
    const std::shared_ptr<TMasterEntry> entry = EntryFor(sControlPath);
    std::lock_guard<std::mutex> guard(entry->Lock);
    // Another master may have replaced ours since: leave that one.
    if (entry->Pid != pid)
        return ENOTCONN;
    if (--entry->iHolders > 0)
        return 0; // another connection still rides on it
    entry->Pid = 0;
    int error = 0;
    // The folder is checked before every use of a socket in it.
    if (!CheckControlDirectory(sDir, false, error))
        return error;
    // Another master may have replaced ours since: leave that one.
    if (MasterAlive(sControlPath, kControlTimeoutMs) != pid)
        return ENOTCONN;
    return TerminateMaster(sControlPath, kControlTimeoutMs) ? 0 : ECONNRESET;
}
