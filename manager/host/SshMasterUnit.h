#pragma once
// One OpenSSH master that this program opened for a computer: its control
// socket and its pid. The master ends when its holder lets it go, unless
// another master has taken its socket meanwhile, so a holder never ends a
// master it did not open. Moving a holder moves the master.
//
// Threads: a holder is used on one thread at a time.

#include <string>
#include <string_view>
#include <sys/types.h>

class TSshMaster {
public:
    TSshMaster() = default;
    ~TSshMaster();
    TSshMaster(TSshMaster&& Other) noexcept;
    TSshMaster& operator=(TSshMaster&& Other) noexcept;
    TSshMaster(const TSshMaster&) = delete;
    TSshMaster& operator=(const TSshMaster&) = delete;

    // Opens a master for Computer (an acceptable ssh destination) in the
    // checked control folder Dir, replacing whatever master is at its socket.
    // A Password goes to ssh through the askpass helper; without one the
    // user's own keys and agent are used in batch mode. 0 with Master holding
    // the new master, or an errno-style code.
    static int Open(const std::string& Dir, const std::string& Computer, const std::string& User,
                    std::string_view Password, TSshMaster& Master);

    bool Held() const { return iPid != 0; }
    const std::string& ControlPath() const { return sControlPath; }

    // Lets go of the master, ending it if it is still the one at its socket:
    // 0 when it ended, ENOTCONN when none was held or another master has
    // taken the socket, ECONNRESET when it would not end, or the control
    // folder's fault.
    int End();

private:
    TSshMaster(std::string Dir, std::string ControlPath, pid_t Pid);

    std::string sDir;
    std::string sControlPath;
    pid_t iPid = 0;
};
