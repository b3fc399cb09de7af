#pragma once
// An OpenSSH master for a computer: starting and ending one (the ssh side),
// and TSshMaster, one worker's hold on a master that a TMasterRegistry
// keeps. While held, a master is the worker's to ride on; let go, it goes
// back to its registry, which keeps it for the next run or ends it.
// Moving a holder moves its hold.
//
// Threads: a holder is used on one thread at a time.

#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

class TMasterRegistry;

// Starts a master for Computer (an acceptable ssh destination) at
// ControlPath in the checked control folder Dir, ending whatever master was
// there; ssh ends it itself after IdleSeconds without a client. A Password
// goes to ssh through the askpass helper; without one the user's own keys
// and agent are used in batch mode. Its pid, or 0 with Error set.
pid_t StartSshMaster(const std::string& Dir, const std::string& ControlPath,
                     const std::string& Computer, const std::string& User,
                     std::string_view Password, int IdleSeconds, int& Error);

// The pid of the master answering at ControlPath, 0 when none does.
pid_t SshMasterAt(const std::string& ControlPath);

// Ends the master Pid at ControlPath if it is still the one there: 0,
// ENOTCONN when another master or none answers there, ECONNRESET when it
// would not end, or the control folder Dir's fault.
int EndSshMaster(const std::string& Dir, const std::string& ControlPath, pid_t Pid);

class TSshMaster {
public:
    TSshMaster() = default;
    ~TSshMaster();
    TSshMaster(TSshMaster&& Other) noexcept;
    TSshMaster& operator=(TSshMaster&& Other) noexcept;
    TSshMaster(const TSshMaster&) = delete;
    TSshMaster& operator=(const TSshMaster&) = delete;

    bool Held() const { return iPid != 0; }
    const std::string& ControlPath() const { return sControlPath; }

    // Lets go of the master (see TMasterRegistry::Release): 0, or ENOTCONN
    // when none was held or another master has taken its socket since.
    int Release();

private:
    friend class TMasterRegistry;
    TSshMaster(std::shared_ptr<TMasterRegistry> Registry, std::string ControlPath, pid_t Pid);

    std::shared_ptr<TMasterRegistry> poRegistry;
    std::string sControlPath;
    pid_t iPid = 0;
};
