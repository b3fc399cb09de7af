#pragma once
// The OpenSSH masters that one owner (the session screen) opened, one per
// control socket, kept between runs: a worker's connection holds the master
// of its computer while it works and lets it go at its end; the master then
// stays for the next run with the same user and password, as an
// authenticated session of the platform stays for a while after its last
// use. A master idle for the idle time-out is not used again, and ssh ends it
// itself by then (ControlPersist), also when the program is gone. Each
// remote account of a computer has a socket, and so a master, of its own;
// another password for the account replaces its master, and so does a master
// that is gone. The password is not kept: a keyed digest recognises it.
//
// Threads: every method may run on any thread. The map of sockets is under
// one lock. Each socket has two: opening holds one for the whole check and
// start (up to the master start time-out), so two runs never start two
// masters there and one slow computer holds up no other; the other guards
// the entry's fields for moments only, so EndAll never waits for a start.
// A master still being started while EndAll runs ends when its worker lets
// it go.
// Ownership: the owner holds the registry through a shared_ptr and so does
// every hold on one of its masters (TSshMaster), so a worker that outlives
// its screen still finds it. The owner ends the masters with EndAll when it
// closes; whatever is left ends when the registry goes.

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

class TSshMaster;

class TMasterRegistry : public std::enable_shared_from_this<TMasterRegistry> {
public:
    TMasterRegistry();
    ~TMasterRegistry();
    TMasterRegistry(const TMasterRegistry&) = delete;
    TMasterRegistry& operator=(const TMasterRegistry&) = delete;

    // Gives Master a hold on the master for Computer (an acceptable ssh
    // destination) and User in the checked control folder Dir: the one kept
    // or held here with the same Password, else a new one, which replaces
    // whatever master is at their socket. 0, or an errno-style code.
    int Open(const std::string& Dir, const std::string& Computer, const std::string& User,
             std::string_view Password, TSshMaster& Master);

    // Ends every master opened here, held or kept; a hold on one of them
    // then lets go of nothing. Masters opened later are kept as before.
    void EndAll();

    // How long a master is kept without a hold (and ssh's ControlPersist).
    std::chrono::seconds IdleTimeout() const { return std::chrono::seconds(iIdleSeconds.load()); }
    // For tests: a shorter time-out (at least 2 s), for masters opened from now on.
    void SetIdleTimeout(std::chrono::seconds Timeout);

private:
    friend class TSshMaster;
    struct TEntry;
    using TClock = std::chrono::steady_clock;

    // Called by a hold that lets go of the master Pid at ControlPath: it is
    // kept when no other hold has it, unless it was to end (EndAll while it
    // was being opened). 0, ENOTCONN when another master has replaced it
    // since, or the fault of ending it.
    int Release(const std::string& ControlPath, pid_t Pid);

    std::shared_ptr<TEntry> EntryFor(const std::string& ControlPath);
    // The master kept or held at Entry's socket for Identity, still there:
    // its pid, now with one more hold; 0 when there is none to share.
    pid_t Share(TEntry& Entry, const std::string& ControlPath, const QByteArray& Identity);
    // Whom a master is logged in as, without the password.
    QByteArray Identity(const std::string& User, std::string_view Password) const;
    // Whether a master let go at Released may still be used now.
    bool Fresh(TClock::time_point Released) const;

    const QByteArray Key; // random, of this registry: keys the identity digest
    std::atomic<int> iIdleSeconds;
    std::mutex Lock; // guards Entries
    std::map<std::string, std::shared_ptr<TEntry>> Entries;
    // Counts EndAll calls: a master opened before the last one is not kept.
    std::atomic<unsigned> iGeneration{0};
};
