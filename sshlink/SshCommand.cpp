#include "sshlink/SshCommand.h"

#include "sshlink/Askpass.h"

namespace sshlink {

namespace {

const char kSsh[] = TESSALINE_SSH_PROGRAM;
const char kAskpassVariable[] = "SSH_ASKPASS";
const char kAskpassRequire[] = "SSH_ASKPASS_REQUIRE=force";

std::string& SshProgramSetting()
{
    static std::string program = kSsh;
    return program;
}

void AddOption(std::vector<std::string>& Argv, const std::string& Option)
{
    Argv.push_back("-o");
    Argv.push_back(Option);
}

// What every ssh of the product sets: no forwarding of anything, host keys
// strictly checked against the user's known hosts, bounded waits.
void AddCommonOptions(std::vector<std::string>& Argv, const std::string& ControlPath,
                      const char* StrictChecking = "yes")
{
    Argv.push_back("-T");
    Argv.push_back("-x");
    Argv.push_back("-a");
    AddOption(Argv, "ControlPath=" + (ControlPath.empty() ? std::string("none") : ControlPath));
    AddOption(Argv, std::string("StrictHostKeyChecking=") + StrictChecking);
    AddOption(Argv, "ConnectTimeout=" + std::to_string(kConnectTimeoutSeconds));
    AddOption(Argv, "ServerAliveInterval=" + std::to_string(kAliveIntervalSeconds));
    AddOption(Argv, "ServerAliveCountMax=" + std::to_string(kAliveCountMax));
    AddOption(Argv, "ClearAllForwardings=yes");
    AddOption(Argv, "PermitLocalCommand=no");
    // Whatever the user's configuration says: our command runs, and ssh
    // names its failures (their texts become the error codes).
    AddOption(Argv, "RemoteCommand=none");
    AddOption(Argv, "LogLevel=ERROR");
}

// The destination ends every command line: the user, then the name after
// the end of options.
void AddDestination(std::vector<std::string>& Argv, const std::string& User,
                    const std::string& Computer)
{
    if (!User.empty()) {
        Argv.push_back("-l");
        Argv.push_back(User);
    }
    Argv.push_back("--");
    Argv.push_back(Computer);
}

} // namespace

const std::string& SshProgram() { return SshProgramSetting(); }

void OverrideSshProgram(std::string Path)
{
    SshProgramSetting() = Path.empty() ? std::string(kSsh) : std::move(Path);
}

std::vector<std::string> PluginCallArgv(const std::string& ControlPath, const std::string& Computer,
                                        const std::string& User, const std::string& RemoteCommand)
{
    std::vector<std::string> argv{SshProgram()};
    AddCommonOptions(argv, ControlPath);
    AddOption(argv, "BatchMode=yes");
    AddOption(argv, "ControlMaster=no");
    AddDestination(argv, User, Computer);
    argv.push_back(RemoteCommand);
    return argv;
}

std::vector<std::string> MasterArgv(const std::string& ControlPath, const std::string& Computer,
                                    const std::string& User, bool bPassword, int IdleSeconds)
{
    std::vector<std::string> argv{SshProgram(), "-M", "-N", "-f"};
    AddCommonOptions(argv, ControlPath);
    AddOption(argv, "ControlPersist=" + std::to_string(IdleSeconds));
    if (bPassword) {
        // One password attempt, and the typed password is all that is offered.
        AddOption(argv, "BatchMode=no");
        AddOption(argv, "NumberOfPasswordPrompts=1");
        AddOption(argv, "PreferredAuthentications=password,keyboard-interactive");
        AddOption(argv, "PubkeyAuthentication=no");
        AddOption(argv, "GSSAPIAuthentication=no");
    } else {
        AddOption(argv, "BatchMode=yes");
    }
    AddDestination(argv, User, Computer);
    return argv;
}

std::vector<std::string> ResolveArgv(const std::string& Computer, const std::string& User)
{
    std::vector<std::string> argv{SshProgram(), "-G"};
    AddDestination(argv, User, Computer);
    return argv;
}

std::vector<std::string> HostKeyArgv(const std::string& Computer, const std::string& User,
                                     const THostKeyRun& Run)
{
    std::vector<std::string> argv{SshProgram()};
    AddCommonOptions(argv, std::string(), Run.bAcceptNew ? "accept-new" : "yes");
    AddOption(argv, "ControlMaster=no");
    AddOption(argv, "BatchMode=yes");
    // No method at all: ssh checks the key, then stops short of any login.
    AddOption(argv, "PreferredAuthentications=none");
    // Only the key of the exchange is written, never others the server
    // announces later.
    AddOption(argv, "UpdateHostKeys=no");
    if (!Run.HostKeyAlgorithms.empty())
        AddOption(argv, "HostKeyAlgorithms=" + Run.HostKeyAlgorithms);
    if (!Run.KnownHostsFile.empty()) {
        AddOption(argv, "UserKnownHostsFile=" + Run.KnownHostsFile);
        AddOption(argv, "GlobalKnownHostsFile=/dev/null");
        AddOption(argv, "HashKnownHosts=no");
        AddOption(argv, "CheckHostIP=no");
    }
    AddDestination(argv, User, Computer);
    // Only a server that lets anyone in without a method runs it.
    argv.push_back("true");
    return argv;
}

std::vector<std::string> AskpassEnvironment(const std::string& HelperPath,
                                            const std::string& SocketPath, const std::string& User,
                                            const std::string& Host)
{
    return {std::string(kAskpassVariable) + "=" + HelperPath, kAskpassRequire,
            std::string(kAskpassSocketVariable) + "=" + SocketPath,
            std::string(kAskpassUserVariable) + "=" + User,
            std::string(kAskpassHostVariable) + "=" + Host};
}

} // namespace sshlink
