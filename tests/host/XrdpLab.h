#pragma once
// An xrdp server of the test's own with a real RDP client connected to it.
// Copies of /etc/xrdp, bound to 127.0.0.1 on free ports, with Xvnc desktops
// on a free display whose window manager (openbox) has a process below it,
// are laid over /etc/xrdp in a mount and PID namespace whose init runs
// xrdp-sesman and xrdp. A test account with a password and a home logs in
// with FreeRDP's xfreerdp, which runs on an Xvfb of its own. Everything in
// the namespace ends with it; the client ends by pid, and the account and
// the lab's folder are removed at the end, or by the next run when a run
// was killed.

#include "DesktopSession.h"

#include <string>
#include <sys/types.h>
#include <vector>

class TXrdpLab {
public:
    TXrdpLab() = default;
    ~TXrdpLab();
    TXrdpLab(const TXrdpLab&) = delete;
    TXrdpLab& operator=(const TXrdpLab&) = delete;

    // Why the lab cannot run here (not root, a program missing); empty when it can.
    static std::string WhyNotHere();

    // Sets everything up and connects the client; empty on success, else what failed.
    std::string Start();

    const std::string& User() const { return sUser; }
    uid_t Uid() const { return iUid; }
    // The desktops' X display, as DISPLAY names it, and the user's cookie file.
    std::string Display() const { return ":" + std::to_string(iDisplay); }
    std::string XAuthority() const { return sHome + "/.Xauthority"; }

    // Starts the client (again); false when it did not start.
    bool Connect();
    // Awaits the end of the client; false when it still runs after Ms.
    bool AwaitClientEnd(int Ms);
    bool ClientRuns() const;

    // The processes of the test account, by name; empty when it has none.
    std::vector<std::pair<pid_t, std::string>> UserProcesses() const;
    pid_t UserProcess(const std::string& Name) const;
    // Awaits a process of the test account named Name; 0 when none came in Ms.
    pid_t AwaitUserProcess(const std::string& Name, int Ms) const;

    // How often the session manager's log says it reconnected a client.
    size_t Reconnections() const;

private:
    std::string StartServer();
    void StopClient();

    std::string sTag, sFolder, sUser, sPassword, sHome;
    uid_t iUid = 0;
    int iDisplay = 0;
    int iPort = 0;
    bool bMadeRunFolder = false;
    pid_t iOuter = -1, iInit = -1, iClient = -1;
    int iConnections = 0;
    TDesktopSession ClientDesktop;
};
