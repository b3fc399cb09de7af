/*
 * Builds a polkit environment in namespaces of its own and runs a test body inside it. Run forks
 * an outer process that unshares the mount and PID namespaces; its child, as init, constructs the
 * lab, calls SetUp and then the body, and the exit status travels back through both waits. SetUp
 * depends on its order: private mounts first, then scratch folder, devices, log socket, policy,
 * rules and accounts, then the bus, and polkitd last because it needs the bus. The object holds
 * the daemons' pids and the read ends of their pipes, which its destructor ends and closes.
 */
#include "PolkitLab.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iostream>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const char kDbusDaemon[] = "/usr/bin/dbus-daemon";
const char kPolkitd[] = "/usr/lib/polkit-1/polkitd";
const char kPkexec[] = "/usr/bin/pkexec";
// These three folders must already exist on the machine, because each serves as a mount point for
// an empty tmpfs.
const char kBusFolder[] = "/run/dbus";
const char kRulesFolder[] = "/etc/polkit-1/rules.d";
const char kActionsFolder[] = "/usr/share/polkit-1/actions";
// Kept in the bus folder, which is the lab's own.
const char kScratch[] = "/run/dbus/lab";
const char kLogPath[] = "/dev/log";
// StartPolkit looks for this text in polkitd's output; without it a start counts as failed, even
// if the daemon runs.
const char kPolkitReady[] = "Acquired the name org.freedesktop.PolicyKit1";
// Bounds one whole wait in AwaitText, not each read, and so applies to TakeLog as well as to the
// daemons' starts.
constexpr auto kStartLimit = std::chrono::seconds(20);

// No service activation: a polkitd the bus started by itself would be
// nobody's to end, and would hide the daemon's absence.
const char kBusConfig[] =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=/run/dbus/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// What the devices folder of the namespace keeps of the real one.
const char* const kDevices[] = {"null", "zero", "full", "random", "urandom", "tty"};
// Bound recursively, as these are usually mounts of their own.
const char* const kDeviceFolders[] = {"pts", "shm"};
// The /proc/self targets resolve for whichever process opens them, so they depend on the /proc
// that SetUp mounts for the new PID namespace.
const struct {
    const char* Name;
    const char* Target;
} kDeviceLinks[] = {{"fd", "/proc/self/fd"},
                    {"stdin", "/proc/self/fd/0"},
                    {"stdout", "/proc/self/fd/1"},
                    {"stderr", "/proc/self/fd/2"},
                    {"ptmx", "pts/ptmx"}};

// Reads errno, so call it right after the failing call, before anything else can change it.
std::string Failed(const std::string& What) { return What + ": " + std::strerror(errno); }

// Mode matters only when the file is created, and the umask still narrows it.
bool WriteText(const std::string& Path, const std::string& Text, mode_t Mode = 0644)
{
    int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, Mode);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, Text.data(), Text.size()) == static_cast<ssize_t>(Text.size());
    // Closes first, so the descriptor is released even after a failed or short write, and an error
    // reported by close also counts.
    return ::close(fd) == 0 && ok;
}

// Gives an empty string for a file that cannot be opened; SetUp treats an empty policy as a
// failure.
std::string ReadText(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool MountTmpfs(const char* Path)
{
    // A tmpfs is writable by everyone unless told otherwise; with 0755 the test accounts can pass
    // through but not add files.
    return ::mount("tmpfs", Path, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") == 0;
}

// The test accounts must reach the programs through every folder above them.
bool OthersCanRun(const std::string& Path)
{
    struct stat st {};
    if (::stat(Path.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
        return false;
    // Cuts one name per round: "/a/b" checks "/a", then "/", where the length of 1 ends the loop.
    // The max keeps the root's slash, which cutting at position 0 would lose. Path must be
    // absolute.
    for (std::string folder = Path; folder.size() > 1;) {
        folder = folder.substr(0, std::max<size_t>(folder.rfind('/'), 1));
        if (::stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

// Returns the reason the lab cannot run, or an empty string. Run asks before it creates accounts
// or forks, so a skip leaves nothing to undo.
std::string WhyNotHere(const TLabPaths& Paths)
{
    if (::geteuid() != 0)
        return "needs root: makes accounts, namespaces and a polkit of its own";
    for (const char* program : {kDbusDaemon, kPolkitd, kPkexec})
        if (::access(program, X_OK) != 0)
            return std::string(program) + " is not installed";
    struct stat st {};
    // Test accounts start pkexec as themselves, and it gets root's rights only through this bit.
    if (::stat(kPkexec, &st) != 0 || st.st_uid != 0 || !(st.st_mode & S_ISUID))
        return "pkexec is not setuid root";
    for (const char* folder : {kBusFolder, kRulesFolder, kActionsFolder})
        if (::stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
            return std::string(folder) + " is missing";
    for (const std::string& program : Paths.Executables)
        if (!OthersCanRun(program))
            return "other users cannot run " + program + " (a folder above it is private)";
    return {};
}

// Reads from Fd until Text has come or the limit passes; false then.
bool AwaitText(int Fd, const std::string& Text, std::string& Seen)
{
    // Fixed once, so a program that keeps printing other text cannot stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    // Seen may arrive with text from an earlier call; if it already holds Text, nothing is read.
    while (Seen.find(Text) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd wait{Fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[512];
        ssize_t n = ::read(Fd, buffer, sizeof(buffer));
        // 0 means that every write end is closed, usually because the program died, so a failed
        // start is noticed without waiting out the limit.
        if (n <= 0)
            return false;
        // A read can bring more than Text; the surplus stays in Seen, and TakeLog keeps it for its
        // next call.
        Seen.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void EndProcess(pid_t& Pid)
{
    // The pid is reset to -1 below, which makes a second call harmless: the destructor can run
    // after StopPolkit.
    if (Pid <= 0)
        return;
    ::kill(Pid, SIGTERM);
    ::waitpid(Pid, nullptr, 0);
    Pid = -1;
}

// A fresh devices folder: the nodes the lab's programs use, and /dev/log.
std::string MakeDevices()
{
    const std::string old = std::string(kScratch) + "/dev";
    // The real /dev is bound into the scratch folder before the tmpfs covers it; afterwards its
    // nodes could no longer be reached by path.
    if (::mkdir(old.c_str(), 0755) != 0 ||
        ::mount("/dev", old.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0 ||
        !MountTmpfs("/dev"))
        return Failed("/dev");
    for (const char* device : kDevices) {
        const std::string path = std::string("/dev/") + device;
        // A bind mount needs an existing target of the same kind, hence an empty file for a device
        // and a folder for a folder.
        if (!WriteText(path, "", 0600) ||
            ::mount((old + "/" + device).c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return Failed(path);
    }
    for (const char* folder : kDeviceFolders) {
        const std::string path = std::string("/dev/") + folder;
        if (::mkdir(path.c_str(), 0755) != 0 || ::mount((old + "/" + folder).c_str(), path.c_str(),
                                                        nullptr, MS_BIND | MS_REC, nullptr) != 0)
            return Failed(path);
    }
    for (const auto& link : kDeviceLinks)
        if (::symlink(link.Target, (std::string("/dev/") + link.Name).c_str()) != 0)
            return Failed(link.Name);
    return {};
}

} // namespace

// Gives -1 for a program ended by a signal, and also when no pipe could be made, as Status then
// keeps its initial -1.
int TLabRun::ExitCode() const { return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1; }

TLabRun TPolkitLab::RunProgram(const std::vector<std::string>& Argv,
                               const std::vector<std::string>& Env, const TLabAccount* As,
                               int Stdin)
{
    TLabRun result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    // Built before the fork, so the child only makes system calls. The pointers borrow from Argv
    // and Env, which outlive the exec.
    std::vector<char*> argv, envp;
    for (const std::string& a : Argv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : Env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
        // dup2 clears close-on-exec on the copies, so the program keeps 0 and 1 while the pipe's
        // own descriptors vanish at exec.
        int input = Stdin >= 0 ? Stdin : ::open("/dev/null", O_RDONLY);
        if (::dup2(input, 0) < 0 || ::dup2(out[1], 1) < 0)
            ::_exit(126);
        // The order is fixed: once setuid has given up root, the groups can no longer be changed.
        // Exit code 126 marks a failure here, 127 one of execve, which searches no PATH and so
        // needs a path in the first argument.
        if (As && (::setgroups(As->Groups.size(), As->Groups.data()) != 0 ||
                   ::setgid(As->Gid) != 0 || ::setuid(As->Uid) != 0))
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    char buffer[4096];
    // Reads to the end before waiting. A program that prints more than the pipe holds would block,
    // and waiting for it first would never return.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.Out.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    while (::waitpid(child, &result.Status, 0) < 0 && errno == EINTR) {
    }
    return result;
}

TPolkitLab::~TPolkitLab()
{
    // polkitd goes before the bus it is connected to, and the log reader last, so that the others
    // can log while they shut down.
    EndProcess(PolkitPid);
    EndProcess(BusPid);
    EndProcess(LogPid);
    for (int fd : {PolkitOutput, LogLines})
        if (fd >= 0)
            ::close(fd);
    RemoveLabAccounts(Tag);
}

std::string TPolkitLab::StartBus()
{
    const std::string config = std::string(kScratch) + "/bus.conf";
    if (!WriteText(config, kBusConfig))
        return Failed(config);
    int address[2];
    if (::pipe2(address, O_CLOEXEC) != 0)
        return Failed("pipe");
    BusPid = ::fork();
    if (BusPid == 0) {
        // Keeps the bus's own output out of the test's; only the address comes back, through
        // descriptor 3.
        int quiet = ::open("/dev/null", O_RDWR);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::dup2(address[1], 3);
        ::execl(kDbusDaemon, kDbusDaemon, ("--config-file=" + config).c_str(), "--nofork",
                "--print-address=3", nullptr);
        ::_exit(127);
    }
    ::close(address[1]);
    // The bus prints its address once it listens.
    std::string seen;
    // The parent has closed its write end by now, so a daemon that exits early ends this wait at
    // once.
    bool listening = AwaitText(address[0], "\n", seen);
    ::close(address[0]);
    return listening ? std::string() : "dbus-daemon did not start";
}

bool TPolkitLab::StartPolkit()
{
    int output[2];
    // Refuses while a pid is held. A failed start keeps its pid too, so StopPolkit has to come
    // before another try.
    if (PolkitPid > 0 || ::pipe2(output, O_CLOEXEC) != 0)
        return false;
    // Room for everything it says in a run, so it never blocks on us.
    ::fcntl(output[0], F_SETPIPE_SZ, 1 << 20);
    PolkitPid = ::fork();
    if (PolkitPid == 0) {
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        // Without --no-debug it tells when it owns its name on the bus.
        // --replace: a daemon just ended may not have left the bus yet.
        ::execl(kPolkitd, kPolkitd, "--replace", nullptr);
        ::_exit(127);
    }
    ::close(output[1]);
    // On a restart the old daemon's pipe is dropped here, so its earlier ready line cannot be
    // taken for the new one's.
    if (PolkitOutput >= 0)
        ::close(PolkitOutput);
    PolkitOutput = output[0];
    std::string seen;
    if (AwaitText(PolkitOutput, kPolkitReady, seen))
        return true;
    std::cerr << "lab: polkitd did not start:\n" << seen;
    return false;
}

// False means only that there was no daemon to end; how it exited is not looked at.
bool TPolkitLab::StopPolkit()
{
    if (PolkitPid <= 0)
        return false;
    EndProcess(PolkitPid);
    return true;
}

std::string TPolkitLab::StartLog()
{
    int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kLogPath);
    int lines[2];
    // Sending to a Unix socket needs write permission on its file, and the test accounts' programs
    // must be able to log, hence 0666.
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::chmod(kLogPath, 0666) != 0 || ::pipe2(lines, O_CLOEXEC) != 0)
        return Failed(kLogPath);
    ::fcntl(lines[0], F_SETPIPE_SZ, 1 << 20);
    // The socket holds only a few messages: a reader of its own empties it
    // at once, or every program that logs would wait for the test.
    LogPid = ::fork();
    if (LogPid == 0) {
        ::close(lines[0]);
        char buffer[8192];
        // One byte is kept free for the newline, which turns each datagram into a line: 30 bytes
        // received are 31 written. A message with a newline inside comes out as several lines.
        for (ssize_t n; (n = ::recv(socket, buffer, sizeof(buffer) - 1, 0)) >= 0;) {
            buffer[n] = '\n';
            if (::write(lines[1], buffer, static_cast<size_t>(n) + 1) != n + 1)
                ::_exit(1);
        }
        ::_exit(1);
    }
    ::close(socket);
    ::close(lines[1]);
    LogLines = lines[0];
    return {};
}

std::vector<std::string> TPolkitLab::TakeLog()
{
    // The messages of one socket arrive in order: once a mark of ours is
    // through, so is everything logged before it.
    const std::string mark = "lab mark " + std::to_string(++LogMarks);
    int socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, kLogPath);
    // If the mark cannot be sent, nothing is read, and text already pending stays for the next
    // call.
    if (socket < 0 ||
        ::sendto(socket, mark.data(), mark.size(), 0, reinterpret_cast<sockaddr*>(&address),
                 sizeof(address)) != static_cast<ssize_t>(mark.size())) {
        if (socket >= 0)
            ::close(socket);
        return {};
    }
    ::close(socket);
    AwaitText(LogLines, mark + "\n", LogPending);
    // The newline belongs to the search, so "lab mark 1" is not found inside "lab mark 12".
    const size_t end = LogPending.find(mark + "\n");
    std::vector<std::string> lines;
    std::istringstream text(LogPending.substr(0, end));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    // Removes the lines and the mark with its newline: with end at 20 and the 10 characters of
    // "lab mark 3", 31 go. If the mark never came, end is npos; everything read so far has been
    // returned and is cleared.
    LogPending.erase(0, end == std::string::npos ? end : end + mark.size() + 1);
    return lines;
}

std::string TPolkitLab::SetUp(const TLabPaths& Paths)
{
    // Nothing mounted here reaches the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return Failed("private mounts");
    // The inherited /proc still shows the old PID namespace, where the pids and /proc/self do not
    // fit the processes started here.
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return Failed("/proc");
    // The scratch folder lies inside the bus folder, so the tmpfs must be there first. It also
    // hides the machine's own bus socket.
    if (!MountTmpfs(kBusFolder) || ::mkdir(kScratch, 0755) != 0)
        return Failed(kBusFolder);
    // Needs the scratch folder, and must precede StartLog, whose socket has to be created in the
    // new /dev.
    if (std::string error = MakeDevices(); !error.empty())
        return error;
    if (std::string error = StartLog(); !error.empty())
        return error;

    // The standard folders polkitd reads, holding only what the lab puts there.
    const std::string policy = ReadText(Paths.Policy);
    // For any other action or subject the function returns nothing, which leaves the decision to
    // the defaults in the policy.
    const std::string rules = "polkit.addRule(function(action, subject) {\n"
                              "    if (action.id == \"" +
                              Paths.Action + "\" && subject.isInGroup(\"" + Tag +
                              "g\"))\n"
                              "        return polkit.Result.YES;\n"
                              "});\n";
    // The tmpfs comes before the write, or the file would land in the machine's real folder. The
    // policy keeps its own file name: "/b/x.policy" becomes "x.policy" here.
    if (policy.empty() || !MountTmpfs(kActionsFolder) ||
        !WriteText(std::string(kActionsFolder) + "/" +
                       Paths.Policy.substr(Paths.Policy.rfind('/') + 1),
                   policy))
        return Failed(kActionsFolder);
    if (!MountTmpfs(kRulesFolder) ||
        !WriteText(std::string(kRulesFolder) + "/10-" + Tag + ".rules", rules))
        return Failed(kRulesFolder);

    // On this or a later failure the caller destroys the lab, which ends what was started and
    // removes the accounts.
    if (std::string error = MakeLabAccounts(Tag, AccountMember, AccountOutsider, AccountVictim);
        !error.empty())
        return error;
    if (std::string error = StartBus(); !error.empty())
        return error;
    return StartPolkit() ? std::string() : "polkitd did not start";
}

int TPolkitLab::Run(const TLabPaths& Paths, const std::function<int(TPolkitLab&)>& Body)
{
    if (std::string why = WhyNotHere(Paths); !why.empty()) {
        std::cout << "polkit lab: skipped: " << why << std::endl;
        return 77;
    }
    SweepStaleLabAccounts();
    // Taken before the forks, so the lab and the final cleanup out here use the same names; inside
    // the namespace getpid would give 1.
    const std::string tag = LabTag(::getpid());
    // Text still buffered would be copied into the children and printed more than once.
    std::cout.flush();
    // This process stays outside, free to remove the accounts at the end;
    // a child makes the namespaces, and its child is their init.
    const pid_t self = ::getpid();
    pid_t outer = ::fork();
    if (outer == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent died before prctl took effect, no signal would ever come; a changed
        // parent pid reveals that.
        if (::getppid() != self)
            ::_exit(1);
        // unshare moves only later children into the new PID namespace, not the caller, which is
        // why a second fork follows.
        if (::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0) {
            std::cout << "polkit lab: skipped: no namespaces: " << std::strerror(errno)
                      << std::endl;
            ::_exit(77);
        }
        pid_t init = ::fork();
        if (init == 0) {
            // Should the test be killed, its namespace and all in it go with it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            int status = 1;
            {
                // The inner block makes the destructor run before _exit, which would skip it.
                TPolkitLab lab(tag);
                std::string error = lab.SetUp(Paths);
                if (error.empty())
                    status = Body(lab);
                else
                    std::cerr << "polkit lab: " << error << std::endl;
            }
            // _exit does not flush the streams either.
            std::cout.flush();
            std::cerr.flush();
            ::_exit(status);
        }
        int status = 0;
        while (init > 0 && ::waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(init > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    int status = 0;
    while (outer > 0 && ::waitpid(outer, &status, 0) < 0 && errno == EINTR) {
    }
    RemoveLabAccounts(tag); // what a lab killed mid-way left behind
    // An ordinary status passes unchanged, such as 77 for a skip; a failed fork or a death by
    // signal becomes 1.
    return outer > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
