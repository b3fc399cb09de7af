#pragma once
// The ssh command lines of the product, in one place: the plug-in's calls
// and the manager's master connection.

#include <string>
#include <vector>

namespace sshlink {

// Seconds ssh may take to reach a server, and how long a silent server is
// borne before the connection counts as lost.
constexpr int kConnectTimeoutSeconds = 10;
constexpr int kAliveIntervalSeconds = 5;
constexpr int kAliveCountMax = 3;
// How long a master is kept without a client: the manager keeps it that
// long for the next run, and ssh ends it after that long on its own
// (ControlPersist), also when the manager that opened it is gone.
constexpr int kMasterIdleSeconds = 300;

// The ssh client, by the absolute path fixed at build time: a folder early
// in PATH must not decide which program is given the password.
const std::string& SshProgram();
// Tests only: runs Path in place of ssh; an empty Path restores ssh.
void OverrideSshProgram(std::string Path);

// One call of the plug-in: batch mode, never a master itself, riding on the
// master at ControlPath when there is one (empty: none), as the remote
// account User (empty: ssh's own choice), running RemoteCommand on the server.
std::vector<std::string> PluginCallArgv(const std::string& ControlPath, const std::string& Computer,
                                        const std::string& User, const std::string& RemoteCommand);

// The master of the credential connection, ending itself after IdleSeconds
// without a client. An empty User leaves the user to ssh; bPassword chooses
// password login through the askpass helper, otherwise keys and agent in
// batch mode.
std::vector<std::string> MasterArgv(const std::string& ControlPath, const std::string& Computer,
                                    const std::string& User, bool bPassword,
                                    int IdleSeconds = kMasterIdleSeconds);

// The command that prints ssh's view of Computer for User (empty: ssh's own
// choice): ParseResolvedDestination (SshDestination.h) reads it.
std::vector<std::string> ResolveArgv(const std::string& Computer, const std::string& User);

// A connection that only meets the server's host key: no login is tried, so
// ssh ends after the key exchange, having checked the key (bAcceptNew: and
// added an unknown one) against KnownHostsFile alone when one is named
// (written plain, without the address's line), else against the user's own
// files as their configuration says. HostKeyAlgorithms (empty: ssh's
// choice) pins the kind of key the server is to show.
struct THostKeyRun {
    std::string KnownHostsFile;
    bool bAcceptNew = false;
    std::string HostKeyAlgorithms;
};
std::vector<std::string> HostKeyArgv(const std::string& Computer, const std::string& User,
                                     const THostKeyRun& Run);

// What the master's ssh gets added to its environment for password login:
// the askpass helper at HelperPath, always asked, the socket at SocketPath
// from which the helper fetches the password, and the user and host whose
// password prompt alone it answers.
std::vector<std::string> AskpassEnvironment(const std::string& HelperPath,
                                            const std::string& SocketPath, const std::string& User,
                                            const std::string& Host);

} // namespace sshlink
