#pragma once
// A desktop for tests: Xvfb on a display number it picks itself, with the
// openbox window manager on it. Both are started by Start and ended by PID
// when the session goes, and end with the test process should it die first.
#include <string>
#include <sys/types.h>

class TDesktopSession {
public:
    TDesktopSession() = default;
    ~TDesktopSession();
    TDesktopSession(const TDesktopSession&) = delete;
    TDesktopSession& operator=(const TDesktopSession&) = delete;

    // Empty when the desktop runs; otherwise what went wrong. With an
    // AuthFile the display admits only the clients with Cookie (hexadecimal),
    // which xauth writes to that file for the display's number.
    std::string Start(const std::string& sAuthFile = {}, const std::string& sCookie = {});
    // True when Start failed because a program is not installed.
    bool Missing() const { return bMissing; }
    // The X display, as DISPLAY names it (":7").
    const std::string& Display() const { return sDisplay; }

private:
    void Stop();

    pid_t iXvfb = -1;
    pid_t iOpenbox = -1;
    bool bMissing = false;
    std::string sDisplay;
};
