/*
 * Builds a throwaway xrdp server with an account of its own and connects an xfreerdp client to it.
 * Start makes the account, picks the ports and writes a changed copy of the configuration; then it
 * starts the server in private mount and process namespaces, connects, and waits for the desktop's
 * processes. The tag made from the test's process id names both account and folder, which lets a
 * later run find accounts left behind. Process queries go by the account's uid in /proc. The
 * destructor takes things down in a fixed order: client, namespace, remaining processes, account,
 * folders.
 */
#include "XrdpLab.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <netinet/in.h>
#include <pwd.h>
#include <random>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The owner's process id follows directly, as in "tslxr4711". SweepStale reads the number back
// from the account name, so both places must keep this form.
const char kPrefix[] = "tslxr";
const char kRunFolder[] = "/run/xrdp";
const char kConfigFolder[] = "/etc/xrdp";
constexpr int kStartMs = 20000;

bool OnPath(const std::string& Program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + Program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A file that cannot be opened gives an empty text, so callers can add a log to an error message
// without checking that it exists.
std::string ReadWhole(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteWhole(const std::string& Path, const std::string& Text, mode_t Mode = 0644)
{
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before chmod. The mode set there does not depend on the umask.
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
    return ::chmod(Path.c_str(), Mode) == 0;
}

// Runs Command with sh; its output and exit status. useradd and userdel
// lock the account files, which other suites may hold for a moment.
bool Run(const std::string& Command, std::string* Output = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        std::string text;
        FILE* pipe = ::popen((Command + " 2>&1").c_str(), "r");
        if (!pipe)
            return false;
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            text.append(buffer, n);
        const int status = ::pclose(pipe);
        if (Output)
            *Output = text;
        if (status == 0)
            return true;
        // Only a failure whose output mentions a lock is tried again, every 200 ms until the 30
        // seconds are over. Any other failure is reported at once.
        if (text.find("lock") == std::string::npos || std::chrono::steady_clock::now() > deadline) {
            std::cerr << "xrdp lab: " << Command << ": " << text;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

// Tries to bind the port on the IPv4 and then the IPv6 loopback address; it is free only if
// neither is taken.
bool PortFree(int Port)
{
    for (int family : {AF_INET, AF_INET6}) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        int bound = 0;
        if (family == AF_INET) {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(Port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        } else {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(static_cast<uint16_t>(Port));
            address.sin6_addr = in6addr_loopback;
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        }
        // Kept before close, which may change errno.
        const int error = errno;
        ::close(fd);
        // These two errors mean that the machine lacks the address or the family, not that
        // somebody holds the port. Without the exception no port would count as free on a machine
        // without IPv6.
        if (bound != 0 && error != EADDRNOTAVAIL && error != EAFNOSUPPORT)
            return false;
    }
    return true;
}

// A port that nothing on the loopback addresses holds right now.
int FreePort()
{
    // The port in the address stays 0, which makes the kernel choose one; getsockname then tells
    // which. PortFree checks the choice again because this bind covers IPv4 only. A result of 0
    // means failure.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port != 0 && PortFree(port) ? port : 0;
}

// Connecting is the only proof that the server listens; the connection is dropped again at once.
bool Accepts(int Port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

// A display that no X server holds, whose VNC and X ports are free.
int FreeDisplay()
{
    // Display 20, for example, needs no socket file X20, no .X20-lock, and the ports 5920 and 6020
    // free. If 20 to 99 are all taken the result is 0, which Start treats as an error.
    for (int n = 20; n < 100; ++n) {
        const std::string number = std::to_string(n);
        if (::access(("/tmp/.X11-unix/X" + number).c_str(), F_OK) != 0 &&
            ::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) != 0 && PortFree(5900 + n) &&
            PortFree(6000 + n))
            return n;
    }
    return 0;
}

// Sets Key in [Section] of an ini text: the line replaced, or added after
// the section's heading.
void SetKey(std::string& Text, const std::string& Section, const std::string& Key,
            const std::string& Value)
{
    std::istringstream in(Text);
    std::string out, line, current;
    bool done = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            // The wanted section ends here without having had the key, so it is added as the
            // section's last line, before the new heading is copied.
            if (current == Section && !done) {
                out += Key + "=" + Value + "\n";
                done = true;
            }
            // For "[Globals]" the bracket is found at 8, so 7 characters from position 1 give
            // "Globals".
            current = line.substr(1, line.find(']') - 1);
            out += line + "\n";
            continue;
        }
        // The key must start the line and be followed directly by "=": for "port", the line
        // "port=3389" matches, while ";port=3389" and "ports=1" are copied as they are. Further
        // lines with the same key in the section are dropped, so one value remains.
        if (current == Section && line.rfind(Key + "=", 0) == 0) {
            if (!done)
                out += Key + "=" + Value + "\n";
            done = true;
            continue;
        }
        out += line + "\n";
    }
    // Reached when the wanted section is the last one, or is not there at all; in the second case
    // its heading is written too. An empty text thus becomes a heading and one key.
    if (!done)
        out += (current == Section ? "" : "[" + Section + "]\n") + Key + "=" + Value + "\n";
    Text = out;
}

// Letters and digits only, since Start puts the password unquoted into a shell command. The "- 1"
// leaves out the string's closing zero.
std::string RandomText(size_t Length)
{
    static const char kCharacters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device random;
    std::string text;
    for (size_t i = 0; i < Length; ++i)
        text += kCharacters[random() % (sizeof(kCharacters) - 1)];
    return text;
}

// Accounts and folders of labs whose process is gone.
void SweepStale()
{
    // The names are collected before the first userdel, because that command rewrites the file
    // being read.
    std::ifstream passwd("/etc/passwd");
    std::vector<std::string> names;
    for (std::string line; std::getline(passwd, line);)
        if (line.rfind(kPrefix, 0) == 0)
            names.push_back(line.substr(0, line.find(':')));
    for (const std::string& name : names) {
        // "tslxr4711" gives 4711. A name without a number gives 0 and is left alone.
        const pid_t owner = std::atoi(name.c_str() + sizeof(kPrefix) - 1);
        // Signal 0 only asks whether the process exists. Just ESRCH says that it is gone; another
        // error, such as a missing permission, leaves the account in place.
        if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH)
            Run("userdel -r -f " + name + " >/dev/null");
    }
}

// Starts Argv with its output to Log and nothing else of ours open.
pid_t Spawn(const std::vector<std::string>& Argv, const std::string& Log,
            const std::vector<std::string>& Environment = {})
{
    std::vector<char*> argv;
    for (const std::string& argument : Argv)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Taken before the fork for the check below: a parent that died before prctl took effect would
    // never trigger the death signal, and the child would live on alone.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    // The caller's side leaves here, also with -1 when the fork failed. All that follows runs in
    // the child and ends in execvp or _exit, so it never returns into the test's code.
    if (child != 0)
        return child;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        ::_exit(127);
    const int null = ::open("/dev/null", O_RDONLY);
    const int log = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (null < 0 || log < 0 || ::dup2(null, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0)
        ::_exit(127);
    ::close_range(3, ~0u, 0);
    // putenv keeps the pointer and makes no copy; the strings last because execvp follows while
    // Environment still exists.
    for (const std::string& variable : Environment)
        ::putenv(const_cast<char*>(variable.c_str()));
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// The condition is tested before the clock, so it runs at least once even with a time of 0.
bool AwaitCondition(int Ms, const auto& Condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace

// Gives an empty text when the lab can run here, otherwise the first thing found missing.
std::string TXrdpLab::WhyNotHere()
{
    if (::geteuid() != 0)
        return "needs root: makes an account and runs an xrdp server";
    for (const char* program : {"xrdp", "xrdp-sesman", "Xvnc", "xfreerdp", "Xvfb", "openbox",
                                "xdotool", "zenity", "useradd", "chpasswd", "unshare"})
        if (!OnPath(program))
            return std::string(program) + " is not installed (scripts/install-deps.sh)";
    if (::access((std::string(kConfigFolder) + "/xrdp.ini").c_str(), R_OK) != 0)
        return "no /etc/xrdp/xrdp.ini";
    return {};
}

// Gives an empty text on success, otherwise the reason. A failure undoes nothing here: the tag,
// user and folder names are set early, and the destructor cleans up by them.
std::string TXrdpLab::Start()
{
    SweepStale();
    sTag = kPrefix + std::to_string(::getpid());
    sFolder = "/tmp/" + sTag;
    sUser = sTag;
    sPassword = RandomText(20);
    std::filesystem::remove_all(sFolder);
    if (::mkdir(sFolder.c_str(), 0755) != 0)
        return "no folder " + sFolder;
    if (!Run("useradd -m -s /bin/sh " + sUser) ||
        !Run("printf '%s:%s\\n' " + sUser + " " + sPassword + " | chpasswd"))
        return "the test account could not be made";
    // The uid is what UserProcesses later looks for, so it must be known before the server starts.
    const passwd* entry = ::getpwnam(sUser.c_str());
    if (!entry)
        return "no account " + sUser;
    iUid = entry->pw_uid;
    sHome = entry->pw_dir;
    iDisplay = FreeDisplay();
    iPort = FreePort();
    // FreePort lets go of the port before it returns, so the second call may give the same number
    // again; hence the comparison below.
    const int sesmanPort = FreePort();
    if (iDisplay == 0 || iPort == 0 || sesmanPort == 0 || sesmanPort == iPort)
        return "no free display or port";

    // The installed configuration is only read. StartServer mounts this copy over it, inside the
    // lab's namespace.
    const std::string etc = sFolder + "/etc";
    if (!Run("cp -a " + std::string(kConfigFolder) + " " + etc))
        return "no copy of " + std::string(kConfigFolder);
    std::string xrdp = ReadWhole(etc + "/xrdp.ini");
    SetKey(xrdp, "Globals", "port", "tcp://127.0.0.1:" + std::to_string(iPort));
    SetKey(xrdp, "Globals", "fork", "true");
    SetKey(xrdp, "Globals", "autorun", "Xvnc");
    SetKey(xrdp, "Logging", "LogFile", sFolder + "/xrdp.log");
    SetKey(xrdp, "Logging", "EnableSyslog", "false");
    std::string sesman = ReadWhole(etc + "/sesman.ini");
    SetKey(sesman, "Globals", "ListenAddress", "127.0.0.1");
    SetKey(sesman, "Globals", "ListenPort", std::to_string(sesmanPort));
    // With the user's own window manager script turned off, each session runs the startwm.sh
    // written below.
    SetKey(sesman, "Globals", "EnableUserWindowManager", "false");
    SetKey(sesman, "Globals", "DefaultWindowManager", "startwm.sh");
    // The first display number sesman tries for a session, here the one FreeDisplay found unused.
    SetKey(sesman, "Sessions", "X11DisplayOffset", std::to_string(iDisplay));
    SetKey(sesman, "Sessions", "KillDisconnected", "false");
    SetKey(sesman, "Logging", "LogFile", sFolder + "/sesman.log");
    SetKey(sesman, "Logging", "EnableSyslog", "false");
    SetKey(sesman, "ChansrvLogging", "EnableSyslog", "false");
    // A window manager with a process of its own below it.
    if (!WriteWhole(etc + "/xrdp.ini", xrdp) || !WriteWhole(etc + "/sesman.ini", sesman) ||
        !WriteWhole(etc + "/startwm.sh", "#!/bin/sh\nsleep 600 &\nexec openbox\n", 0755))
        return "the configuration could not be written";
    if (std::string error = StartServer(); !error.empty())
        return error;
    if (!Connect())
        return "xfreerdp did not start";
    // Xvnc alone shows only that the X server runs. The "sleep" is started by startwm.sh, so it
    // proves that the session's script has run too.
    if (AwaitUserProcess("Xvnc", kStartMs) == 0 || AwaitUserProcess("sleep", kStartMs) == 0)
        return "no desktop came up: " + ReadWhole(sFolder + "/sesman.log");
    return {};
}

std::string TXrdpLab::StartServer()
{
    struct stat st {};
    if (::stat(kRunFolder, &st) != 0) {
        // The folder must exist outside the namespace as the place to mount on. It is noted when
        // made here, so that the destructor removes only a folder of the lab's own.
        if (::mkdir(kRunFolder, 0755) != 0)
            return "no " + std::string(kRunFolder);
        bMadeRunFolder = true;
    }
    // Carries the process id of the namespace's init back to the test, which is not its direct
    // parent.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return "no pipe";
    const pid_t self = ::getpid();
    const std::string etc = sFolder + "/etc";
    const std::string sesmanLog = sFolder + "/sesman.out", xrdpLog = sFolder + "/xrdp.out";
    // Two forks are needed: unshare with CLONE_NEWPID puts only later children into the new
    // process namespace, not the caller. The outer process therefore stays outside, and its child
    // becomes process 1 within.
    iOuter = ::fork();
    if (iOuter == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != self || ::unshare(CLONE_NEWNS | CLONE_NEWPID) != 0)
            ::_exit(1);
        const pid_t init = ::fork();
        if (init == 0) {
            // Should the test be killed, its namespace and all in it go with it.
            // (Its parent lies outside the namespace: getppid() says 0.)
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The order matters. Mounts are made private first, or the next two could spread to
            // the whole machine. The chmod follows mkdir because the umask would cut the mode
            // given there.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(etc.c_str(), kConfigFolder, nullptr, MS_BIND, nullptr) != 0 ||
                ::mount("tmpfs", kRunFolder, "tmpfs", 0, "mode=0755") != 0 ||
                ::mkdir((std::string(kRunFolder) + "/sockdir").c_str(), 0) != 0 ||
                ::chmod((std::string(kRunFolder) + "/sockdir").c_str(), 03777) != 0)
                ::_exit(1);
            // Both servers are given the usual path, which in this namespace shows the lab's copy.
            Spawn({"xrdp-sesman", "-n", "-c", std::string(kConfigFolder) + "/sesman.ini"},
                  sesmanLog);
            Spawn({"xrdp", "-n", "-c", std::string(kConfigFolder) + "/xrdp.ini"}, xrdpLog);
            // The init of the namespace reaps what its children leave.
            for (;;)
                if (::waitpid(-1, nullptr, 0) < 0 && errno == ECHILD)
                    ::pause();
        }
        // Here init is the id as seen from outside, the one the test needs for kill. After a
        // failed fork -1 is sent, which the reader below refuses.
        const ssize_t written = ::write(report[1], &init, sizeof(init));
        int status = 0;
        // The outer process lasts as long as init does, so waiting for it in the destructor also
        // waits for the end of the namespace.
        while (init > 0 && ::waitpid(init, &status, 0) < 0 && errno == EINTR) {
        }
        ::_exit(written == sizeof(init) ? 0 : 1);
    }
    ::close(report[1]);
    // If the outer process ends before it writes, the read gives 0 bytes and fails instead of
    // hanging. That needs the test's own write end closed first.
    if (iOuter < 0 || ::read(report[0], &iInit, sizeof(iInit)) != sizeof(iInit) || iInit <= 0) {
        ::close(report[0]);
        return "no namespace for the lab";
    }
    ::close(report[0]);
    if (!AwaitCondition(kStartMs, [&] { return Accepts(iPort); }))
        return "xrdp does not listen: " + ReadWhole(xrdpLog) + ReadWhole(sesmanLog);
    return {};
}

// Ends the former client first, so one runs at a time. True means only that the process was
// forked; whether a session comes up must be awaited separately.
bool TXrdpLab::Connect()
{
    StopClient();
    // The client's display is started once and used again by later connections.
    if (ClientDesktop.Display().empty() && !ClientDesktop.Start().empty())
        return false;
    const std::string log = sFolder + "/client-" + std::to_string(++iConnections) + ".log";
    iClient = Spawn({"xfreerdp", "/v:127.0.0.1:" + std::to_string(iPort), "/u:" + sUser,
                     "/p:" + sPassword, "/cert:ignore", "/size:1024x768"},
                    log, {"DISPLAY=" + ClientDesktop.Display()});
    return iClient > 0;
}

bool TXrdpLab::ClientRuns() const
{
    return iClient > 0 && ::waitpid(iClient, nullptr, WNOHANG) == 0;
}

// With no client there is nothing to wait for, so the answer is true. After a timeout iClient is
// kept, which lets StopClient still kill the process.
bool TXrdpLab::AwaitClientEnd(int Ms)
{
    if (iClient <= 0)
        return true;
    int status = 0;
    if (!AwaitCondition(Ms, [&] { return ::waitpid(iClient, &status, WNOHANG) == iClient; }))
        return false;
    iClient = -1;
    return true;
}

// Asks with SIGTERM and allows 5 seconds before SIGKILL. The waitpid after that may block, but a
// killed process does end, and the call keeps it from staying a zombie.
void TXrdpLab::StopClient()
{
    if (iClient <= 0)
        return;
    ::kill(iClient, SIGTERM);
    if (!AwaitClientEnd(5000)) {
        ::kill(iClient, SIGKILL);
        ::waitpid(iClient, nullptr, 0);
    }
    iClient = -1;
}

// Processes inside the lab's namespace are found as well, since /proc of the outer namespace lists
// them under their outer ids.
std::vector<std::pair<pid_t, std::string>> TXrdpLab::UserProcesses() const
{
    std::vector<std::pair<pid_t, std::string>> found;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (dirent* entry = ::readdir(proc)) {
        // Entries that are not processes, such as "meminfo", give 0 and are skipped.
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        std::istringstream status(ReadWhole("/proc/" + std::to_string(pid) + "/status"));
        std::string name, line, state;
        // A process may end between readdir and the reading of its status. The text is then empty,
        // and this start value keeps it from matching the account.
        uid_t uid = static_cast<uid_t>(-1);
        while (std::getline(status, line)) {
            if (line.rfind("Name:\t", 0) == 0)
                name = line.substr(6);
            if (line.rfind("State:\t", 0) == 0)
                state = line.substr(7, 1);
            // The line holds several ids; strtoul stops after the first, the real uid.
            if (line.rfind("Uid:\t", 0) == 0)
                uid = static_cast<uid_t>(std::strtoul(line.c_str() + 5, nullptr, 10));
        }
        // Dead processes not yet reaped still have an entry, but must not count as running.
        if (uid == iUid && state != "Z" && state != "X")
            found.emplace_back(pid, name);
    }
    ::closedir(proc);
    return found;
}

// The name must match exactly, and the kernel cuts it to 15 bytes. The first match in /proc order
// is returned, or 0 if there is none.
pid_t TXrdpLab::UserProcess(const std::string& Name) const
{
    for (const auto& [pid, name] : UserProcesses())
        if (name == Name)
            return pid;
    return 0;
}

pid_t TXrdpLab::AwaitUserProcess(const std::string& Name, int Ms) const
{
    pid_t pid = 0;
    AwaitCondition(Ms, [&] { return (pid = UserProcess(Name)) != 0; });
    return pid;
}

// Counts over the whole log since the server started, so a test has to compare the numbers before
// and after a connection.
size_t TXrdpLab::Reconnections() const
{
    const std::string log = ReadWhole(sFolder + "/sesman.log");
    size_t count = 0;
    for (size_t at = log.find("reconnected session"); at != std::string::npos;
         at = log.find("reconnected session", at + 1))
        ++count;
    return count;
}

TXrdpLab::~TXrdpLab()
{
    StopClient();
    // The namespace's init first: everything of the lab ends with it.
    if (iInit > 0)
        ::kill(iInit, SIGKILL);
    // Returns once the outer process has seen init end, so the lab's servers are gone before the
    // account is removed.
    if (iOuter > 0)
        ::waitpid(iOuter, nullptr, 0);
    // What the account runs outside the lab (a message window) ends by pid.
    if (!sUser.empty()) {
        // Repeated because a process may start another between listing and kill. With 20 rounds of
        // 50 ms it gives up after about a second.
        for (int round = 0; round < 20 && !UserProcesses().empty(); ++round) {
            for (const auto& process : UserProcesses())
                ::kill(process.first, SIGKILL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        Run("userdel -r -f " + sUser + " >/dev/null");
    }
    if (!sFolder.empty())
        std::filesystem::remove_all(sFolder);
    // The lab's files went into the tmpfs mounted within the namespace, so the folder outside is
    // still empty unless others used it; rmdir leaves a folder with content alone.
    if (bMadeRunFolder)
        ::rmdir(kRunFolder);
}
