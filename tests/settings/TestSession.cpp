/*
 * Runs dbus-daemon and gnome-keyring-daemon as child processes inside a temporary folder. StartBus
 * comes first: it reads the bus address from the daemon's output, and StartKeyring hands that
 * address to the keyring through its environment. StartKeyring then waits on the bus for the
 * keyring's name, so a true result means the service can be called. Both pids stay in the object
 * until Stop ends and reaps the process.
 */
#include "TestSession.h"

#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gio/gio.h>

namespace {

const char SecretsName[] = "org.freedesktop.secrets";
constexpr int StartTimeoutMs = 20000;

// No service files: nothing is started on the bus but what the test starts.
std::string BusConfig(const std::string& sFolder)
{
    // With unix:dir the daemon picks the socket's name inside sFolder, so the address is known
    // only once the daemon prints it.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:dir=" +
           sFolder +
           "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
}

// Starts sArgs[0] with its standard input and output on the given
// descriptors (-1: /dev/null), its chatter on /dev/null and sEnvironment
// added; it dies with the test.
pid_t Spawn(const std::vector<std::string>& sArgs, int iInput, int iOutput,
            const std::vector<std::string>& sEnvironment)
{
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    // Linux sends this signal when the thread that forked ends, so the calling thread has to live
    // as long as the session.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int iNull = open("/dev/null", O_RDWR);
    dup2(iInput >= 0 ? iInput : iNull, 0);
    dup2(iOutput >= 0 ? iOutput : iNull, 1);
    dup2(iNull, 2);
    // putenv keeps the pointer instead of copying; the strings belong to sEnvironment, which
    // outlives the loop up to execvp.
    for (const std::string& sSetting : sEnvironment)
        putenv(const_cast<char*>(sSetting.c_str()));
    std::vector<char*> argv;
    for (const std::string& sArg : sArgs)
        argv.push_back(const_cast<char*>(sArg.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers inherited
    // from the test.
    _exit(127);
}

void Stop(pid_t& iPid)
{
    // kill with -1 or 0 would signal whole sets of processes; -1 is also what a failed fork leaves
    // here.
    if (iPid <= 0)
        return;
    kill(iPid, SIGTERM);
    waitpid(iPid, nullptr, 0);
    iPid = -1;
}

struct TNameWait {
    GMainLoop* poLoop = nullptr;
    bool bAppeared = false;
};

// Runs a private main loop until the name has an owner or time is up.
bool WaitForName(const char* sName, int iTimeoutMs)
{
    // GIO finds the bus through this process's own environment, while StartKeyring sets
    // DBUS_SESSION_BUS_ADDRESS for the child only.
    GDBusConnection* poBus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!poBus)
        return false;
    GMainContext* poContext = g_main_context_new();
    // The watch delivers its callbacks to the context that is the thread's default when it is set
    // up, so this comes before it.
    g_main_context_push_thread_default(poContext);
    TNameWait wait;
    wait.poLoop = g_main_loop_new(poContext, FALSE);
    const guint iWatch = g_bus_watch_name_on_connection(
        poBus, sName, G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer pData) {
            auto* poWait = static_cast<TNameWait*>(pData);
            poWait->bAppeared = true;
            g_main_loop_quit(poWait->poLoop);
        },
        nullptr, &wait, nullptr);
    GSource* poTimeout = g_timeout_source_new(static_cast<guint>(iTimeoutMs));
    g_source_set_callback(
        poTimeout,
        [](gpointer pData) {
            g_main_loop_quit(static_cast<TNameWait*>(pData)->poLoop);
            return G_SOURCE_REMOVE;
        },
        &wait, nullptr);
    g_source_attach(poTimeout, poContext);
    if (!wait.bAppeared)
        g_main_loop_run(wait.poLoop);
    g_source_destroy(poTimeout);
    g_source_unref(poTimeout);
    // The watch holds a pointer to the local wait, so it has to go before this function returns.
    g_bus_unwatch_name(iWatch);
    g_main_loop_unref(wait.poLoop);
    g_main_context_pop_thread_default(poContext);
    g_main_context_unref(poContext);
    g_object_unref(poBus);
    return wait.bAppeared;
}

} // namespace

TTestSession::~TTestSession()
{
    // The keyring goes before the bus it is connected to. Folder is a member, so its files are
    // removed after both have ended.
    Stop(iKeyringPid);
    Stop(iBusPid);
}

bool TTestSession::StartBus()
{
    const std::string sRun = Folder.File("run");
    const std::string sConfig = Folder.File("bus.conf");
    mkdir(sRun.c_str(), 0700);
    WriteWholeFile(sConfig, BusConfig(sRun));
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    iBusPid = Spawn({"dbus-daemon", "--config-file=" + sConfig, "--nofork", "--print-address=1"},
                    -1, pipeFds[1], {});
    // With the test's own write end closed, a daemon that dies early gives end of file below
    // instead of a read that blocks forever.
    close(pipeFds[1]);
    // The address line comes once the bus listens.
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
        sBusAddress += c;
    close(pipeFds[0]);
    return !sBusAddress.empty();
}

bool TTestSession::StartKeyring()
{
    const std::string sHome = Folder.File("home");
    mkdir(sHome.c_str(), 0700);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    iKeyringPid =
        Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
              pipeFds[0], -1,
              {"HOME=" + sHome, "XDG_DATA_HOME=" + sHome + "/.local/share",
               "XDG_RUNTIME_DIR=" + Folder.File("run"), "DBUS_SESSION_BUS_ADDRESS=" + sBusAddress});
    close(pipeFds[0]);
    // The password of the login keyring that --unlock creates.
    (void)!write(pipeFds[1], "test", 4);
    // Gives the keyring end of file right after the four password bytes, which have no newline.
    close(pipeFds[1]);
    if (iKeyringPid > 0 && WaitForName(SecretsName, StartTimeoutMs))
        return true;
    Stop(iKeyringPid);
    return false;
}
