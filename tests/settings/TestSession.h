#pragma once

#include <string>
#include <sys/types.h>

#include "TempFolder.h"

// A private D-Bus session bus and, on demand, a GNOME keyring on it that is
// unlocked and empty, as a desktop session has them. Both are children of
// the test, end with it and are stopped by pid.
class TTestSession {
public:
    TTestSession() = default;
    ~TTestSession();
    TTestSession(const TTestSession&) = delete;
    TTestSession& operator=(const TTestSession&) = delete;

    bool StartBus();
    // Waits until the keyring owns its name on the bus.
    bool StartKeyring();
    bool KeyringRunning() const { return iKeyringPid > 0; }
    const std::string& BusAddress() const { return sBusAddress; }

private:
    TTempFolder Folder;
    std::string sBusAddress;
    pid_t iBusPid = -1;
    pid_t iKeyringPid = -1;
};
