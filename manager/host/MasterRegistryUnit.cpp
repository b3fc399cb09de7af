#include "MasterRegistryUnit.h"

#include "SshMasterUnit.h"
#include "sshlink/ControlPath.h"
#include "sshlink/SshCommand.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace {

constexpr int kMinimumIdleSeconds = 2;

QByteArray RandomKey()
{
    QByteArray key(32, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()),
                                          key.size() / qsizetype(sizeof(quint32)));
    return key;
}

} // namespace

// One control socket: the master opened there, if any, and who holds it.
struct TMasterRegistry::TEntry {
    std::mutex OpenLock;         // held by one Open at a time, for its check and start
    std::mutex Lock;             // guards the fields below, for moments only
    pid_t Pid = 0;               // the master opened there; 0: none
    int iHolders = 0;            // connections that hold it
    QByteArray Identity;         // whom it is logged in as
    unsigned iGeneration = 0;    // the registry's generation when it was opened
    TClock::time_point Released; // when the last hold let go
    std::string sDir;            // the control folder, checked before the socket is used
};

TMasterRegistry::TMasterRegistry() : Key(RandomKey()), iIdleSeconds(sshlink::kMasterIdleSeconds) {}

TMasterRegistry::~TMasterRegistry() { EndAll(); }

void TMasterRegistry::SetIdleTimeout(std::chrono::seconds Timeout)
{
    iIdleSeconds = std::max<int>(int(Timeout.count()), kMinimumIdleSeconds);
}

QByteArray TMasterRegistry::Identity(const std::string& User, std::string_view Password) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(Key);
    const quint64 userSize = User.size();
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&userSize), sizeof(userSize)));
    hash.addData(QByteArrayView(User.data(), qsizetype(User.size())));
    hash.addData(QByteArrayView(Password.data(), qsizetype(Password.size())));
    return hash.result();
}

bool TMasterRegistry::Fresh(TClock::time_point Released) const
{
    // ssh counts its idle time from the last session's end, a little before
    // the hold let go: stop using a master well before ssh ends it.
    const std::chrono::milliseconds idle = IdleTimeout();
    const std::chrono::milliseconds margin =
        std::max<std::chrono::milliseconds>(idle / 10, std::chrono::seconds(1));
    return TClock::now() - Released < idle - margin;
}

std::shared_ptr<TMasterRegistry::TEntry> TMasterRegistry::EntryFor(const std::string& ControlPath)
{
    std::lock_guard<std::mutex> guard(Lock);
    std::shared_ptr<TEntry>& entry = Entries[ControlPath];
    if (!entry)
        entry = std::make_shared<TEntry>();
    return entry;
}

pid_t TMasterRegistry::Share(TEntry& Entry, const std::string& ControlPath,
                             const QByteArray& Identity)
{
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> guard(Entry.Lock);
        if (Entry.Pid == 0 || Entry.Identity != Identity || Entry.iGeneration != iGeneration ||
            (Entry.iHolders == 0 && !Fresh(Entry.Released)))
            return 0;
        pid = Entry.Pid;
    }
    // It must still be ours at its socket: ssh may have ended it, or
    // another program put its own there.
    if (SshMasterAt(ControlPath) != pid)
        return 0;
    std::lock_guard<std::mutex> guard(Entry.Lock);
    // EndAll may have ended it meanwhile.
    if (Entry.Pid != pid || Entry.iGeneration != iGeneration)
        return 0;
    ++Entry.iHolders;
    return pid;
}

int TMasterRegistry::Open(const std::string& Dir, const std::string& Computer,
                          const std::string& User, std::string_view Password, TSshMaster& Master)
{
    const std::string controlPath = sshlink::ControlSocketPath(Dir, Computer, User);
    const std::shared_ptr<TEntry> entry = EntryFor(controlPath);
    const QByteArray identity = Identity(User, Password);
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> opening(entry->OpenLock);
        // Two runs at once share the master; a later run takes the kept one.
        pid = Share(*entry, controlPath, identity);
        if (pid == 0) {
            // Another identity's master, a stale or a gone one: replaced. A
            // hold on the one replaced lets go of nothing.
            const unsigned generation = iGeneration;
            {
                std::lock_guard<std::mutex> guard(entry->Lock);
                entry->Pid = 0;
                entry->iHolders = 0;
            }
            int error = 0;
            pid = StartSshMaster(Dir, controlPath, Computer, User, Password, iIdleSeconds.load(),
                                 error);
            if (pid == 0)
                return error;
            std::lock_guard<std::mutex> guard(entry->Lock);
            entry->Pid = pid;
            entry->iHolders = 1;
            entry->Identity = identity;
            entry->iGeneration = generation;
            entry->sDir = Dir;
        }
    }
    // Outside the locks: letting go of a master Master held takes them.
    Master = TSshMaster(shared_from_this(), controlPath, pid);
    return 0;
}

int TMasterRegistry::Release(const std::string& ControlPath, pid_t Pid)
{
    const std::shared_ptr<TEntry> entry = EntryFor(ControlPath);
    std::string dir;
    {
        std::lock_guard<std::mutex> guard(entry->Lock);
        // Another master may have replaced ours since, or EndAll ended it.
        if (entry->Pid != Pid)
            return ENOTCONN;
        if (--entry->iHolders > 0)
            return 0; // another connection still rides on it
        entry->Released = TClock::now();
        if (entry->iGeneration == iGeneration)
            return 0; // kept for the next run
        // Opened while EndAll ran: it ends now.
        entry->Pid = 0;
        dir = entry->sDir;
    }
    return EndSshMaster(dir, ControlPath, Pid);
}

void TMasterRegistry::EndAll()
{
    // First: whoever looks at an entry from now on sees that its master is
    // not to be kept.
    ++iGeneration;
    std::vector<std::pair<std::string, std::shared_ptr<TEntry>>> entries;
    {
        std::lock_guard<std::mutex> guard(Lock);
        entries.assign(Entries.begin(), Entries.end());
    }
    for (const auto& [controlPath, entry] : entries) {
        pid_t pid = 0;
        std::string dir;
        {
            std::lock_guard<std::mutex> guard(entry->Lock);
            pid = std::exchange(entry->Pid, 0);
            entry->iHolders = 0;
            dir = entry->sDir;
        }
        if (pid != 0)
            EndSshMaster(dir, controlPath, pid);
    }
}
