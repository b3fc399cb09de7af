#include "NetConnectUnit.h"

#include "ProgramFolderUnit.h"
#include "sshlink/Askpass.h"
#include "sshlink/ComputerName.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshCommand.h"
#include "sshlink/SshError.h"
#include "sshlink/SshMux.h"
#include "sshlink/SshProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The credential connection is an OpenSSH master per computer; the plug-in's
// calls ride on it through the control socket named after the computer.
// Thread rules: both routines run on the worker thread that owns the
// connection; a worker ends only the master that it opened itself.

namespace {

using namespace sshlink;

const QString kShareSuffix = QStringLiteral("\\ipc$");
const QString kSharePrefix = QStringLiteral("\\\\");
const char kPasswordSocketSuffix[] = ".pw";

// Connecting may take ssh's own connect time-out plus authentication.
constexpr int kMasterTimeoutMs = (kConnectTimeoutSeconds + 20) * 1000;
constexpr int kControlTimeoutMs = 5000;

// The masters that the current worker opened, by control socket.
thread_local std::map<std::string, pid_t> tOwnMasters;

QString ComputerOf(const QString& RemoteName)
{
    QString name = RemoteName;
    if (name.startsWith(kSharePrefix))
        name = name.mid(kSharePrefix.size());
    if (name.endsWith(kShareSuffix, Qt::CaseInsensitive))
        name.chop(kShareSuffix.size());
    return name;
}

int Code(uint32_t Error) { return static_cast<int>(Error); }

// A socket left at the control path (an earlier master, or one that died)
// would keep ssh from opening a new master there.
int ClearControlPath(const std::string& ControlPath)
{
    struct stat st {};
    if (::lstat(ControlPath.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return EPERM;
    if (MasterAlive(ControlPath, kControlTimeoutMs) != 0)
        TerminateMaster(ControlPath, kControlTimeoutMs);
    if (::unlink(ControlPath.c_str()) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

// Serves the password once over a socket in the private folder, to a peer
// of our own user: ssh's askpass helper.
class TPasswordServer {
public:
    ~TPasswordServer()
    {
        Close();
        if (!sPath.empty())
            ::unlink(sPath.c_str());
        std::fill(sPassword.begin(), sPassword.end(), '\0');
    }

    int Open(const std::string& Dir, const std::string& Password)
    {
        sPassword = Password;
        std::random_device random;
        char name[32];
        std::snprintf(name, sizeof(name), "%08x%08x", random(), random());
        sPath = Dir + "/" + name + kPasswordSocketSuffix;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (sPath.size() >= sizeof(address.sun_path))
            return ENAMETOOLONG;
        std::memcpy(address.sun_path, sPath.c_str(), sPath.size() + 1);
        iFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (iFd < 0)
            return errno;
        if (::bind(iFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(iFd, 4) != 0) {
            int error = errno;
            sPath.clear();
            return error;
        }
        return 0;
    }

    int Fd() const { return iFd; }
    const std::string& Path() const { return sPath; }

    void Serve()
    {
        int peer = ::accept4(iFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        ucred credentials{};
        socklen_t length = sizeof(credentials);
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 &&
            credentials.uid == ::getuid() && !bServed) {
            bServed = true;
            size_t done = 0;
            while (done < sPassword.size()) {
                ssize_t n =
                    ::send(peer, sPassword.data() + done, sPassword.size() - done, MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += static_cast<size_t>(n);
            }
            // One attempt per connection: a second question finds nobody.
            Close();
            ::unlink(sPath.c_str());
            sPath.clear();
        }
        ::close(peer);
    }

private:
    void Close()
    {
        if (iFd >= 0)
            ::close(iFd);
        iFd = -1;
    }

    std::string sPath;
    std::string sPassword;
    int iFd = -1;
    bool bServed = false;
};

// The computer that RemoteName names and its control socket, the private
// folder checked (and with bCreate made) first. Computer stays empty for the
// local computer, which needs no connection.
struct TTarget {
    std::string Computer;
    std::string Dir;
    std::string ControlPath;
};

int ResolveTarget(const QString& RemoteName, bool bCreate, TTarget& Target)
{
    // The local computer needs no connection: the plug-in reads its /proc.
    const std::string computer = ComputerOf(RemoteName).toStdString();
    if (IsLocalComputerName(computer))
        return 0;
    Target.Computer = computer;
    if (!IsAcceptableComputerName(Target.Computer))
        return EINVAL;
    Target.Dir = ControlDirectory();
    int error = 0;
    if (!CheckControlDirectory(Target.Dir, bCreate, error))
        return error;
    Target.ControlPath = ControlSocketPath(Target.Dir, Target.Computer);
    return 0;
}

} // namespace

int NetConnect(const QString&, const QString& RemoteName, const QString& UserName,
               const QString& Password)
{
    TTarget target;
    int error = ResolveTarget(RemoteName, true, target);
    if (error != 0 || target.Computer.empty())
        return error;
    tOwnMasters.erase(target.ControlPath);
    if ((error = ClearControlPath(target.ControlPath)) != 0)
        return error;

    const bool bPassword = !Password.isEmpty();
    TProcessRun run;
    run.Argv = MasterArgv(target.ControlPath, target.Computer, UserName.toStdString(), bPassword);
    run.TimeoutMs = kMasterTimeoutMs;
    run.bAwaitOutputEnd = false; // the master stays behind, holding ssh's output
    TPasswordServer passwordServer;
    if (bPassword) {
        if ((error = passwordServer.Open(target.Dir, Password.toStdString())) != 0)
            return error;
        run.ExtraEnv = AskpassEnvironment(ProgramFolder().toStdString() + "/" + kAskpassHelperName,
                                          passwordServer.Path());
        run.WatchFd = passwordServer.Fd();
        run.OnWatchFd = [&passwordServer] { passwordServer.Serve(); };
    }
    TProcessResult result;
    RunProcess(run, result);
    if (!result.bExited || result.ExitCode != 0)
        return Code(ErrorFromRun(result));
    pid_t master = MasterAlive(target.ControlPath, kControlTimeoutMs);
    if (master == 0)
        return ECONNRESET;
    tOwnMasters[target.ControlPath] = master;
    return 0;
}

int NetDisconnect(const QString& RemoteName)
{
    TTarget target;
    int error = ResolveTarget(RemoteName, false, target);
    if (error != 0 || target.Computer.empty())
        return error;
    auto own = tOwnMasters.find(target.ControlPath);
    if (own == tOwnMasters.end())
        return ENOTCONN;
    const pid_t master = own->second;
    tOwnMasters.erase(own);
    // A later worker may have replaced our master with its own: leave that one.
    if (MasterAlive(target.ControlPath, kControlTimeoutMs) != master)
        return ENOTCONN;
    return TerminateMaster(target.ControlPath, kControlTimeoutMs) ? 0 : ECONNRESET;
}
