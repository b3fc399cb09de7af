#pragma once
// A D-Bus daemon of the test's own, with nothing on it but itself; ended by
// its PID when the object goes.

#include "TestFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <unistd.h>

class TPrivateBus {
public:
    TPrivateBus()
    {
        if (!folder.Valid() || ::access("/usr/bin/dbus-daemon", X_OK) != 0)
            return;
        const std::string sConfig = folder.Write(
            "bus.conf", "<busconfig>\n  <listen>unix:path=" + folder.Path("bus") +
                            "</listen>\n  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                            "    <allow user=\"*\"/><allow own=\"*\"/>\n"
                            "    <allow send_destination=\"*\"/><allow receive_sender=\"*\"/>\n"
                            "  </policy>\n</busconfig>\n");
        // --fork returns once the bus listens, and prints the daemon's PID.
        const std::string sCommand =
            "/usr/bin/dbus-daemon --config-file='" + sConfig + "' --fork --print-pid";
        if (FILE* out = ::popen(sCommand.c_str(), "r")) {
            if (std::fscanf(out, "%d", &iPid) != 1)
                iPid = -1;
            ::pclose(out);
        }
    }
    ~TPrivateBus()
    {
        if (iPid <= 0 || ::kill(iPid, SIGTERM) != 0)
            return;
        // Not our child (it forked away): wait for it to be gone.
        for (int i = 0; i < 200 && (::kill(iPid, 0) == 0 || errno != ESRCH); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    bool Running() const { return iPid > 0; }
    std::string Address() const { return "unix:path=" + folder.Path("bus"); }

private:
    TTestFolder folder;
    int iPid = -1;
};
