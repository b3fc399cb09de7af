#pragma once
// One OpenSSH master that this program opened for a computer: its control
// socket and its pid. Holders with the same credentials share one master;
// it ends when the last of them lets it go, unless another master has taken
// its socket meanwhile, so a holder never ends a master it did not open.
// Moving a holder moves its hold.
//
// Threads: a holder is used on one thread at a time; holders of one socket
// on several threads take turns at opening and ending its master.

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
    // checked control folder Dir, or joins the one this program holds there
    // with the same User and Password; whatever other master is at its
    // socket is replaced. A Password goes to ssh through the askpass helper;
    // without one the user's own keys and agent are used in batch mode. 0
    // with Master holding the master, or an errno-style code.
    static int Open(const std::string& Dir, const std::string& Computer, const std::string& User,
                    std::string_view Password, TSshMaster& Master);

    bool Held() const { return iPid != 0; }
    const std::string& ControlPath() const { return sControlPath; }

    // Lets go of the master, ending it if this was its last holder and it is
    // still the one at its socket: 0 when it ended or others still hold it,
    // ENOTCONN when none was held or another master has taken the socket,
    // ECONNRESET when it would not end, or the control folder's fault.
    int End();

private:
    TSshMaster(std::string Dir, std::string ControlPath, pid_t Pid);

    std::string sDir;
    std::string sControlPath;
    pid_t iPid = 0;
};
