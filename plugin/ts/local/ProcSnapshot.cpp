#include "ts/local/ProcSnapshot.h"

#include "sshlink/FileDescriptor.h"
#include "ts/SessionIds.h"
#include "ts/local/DetailText.h"
#include "ts/local/ProcText.h"
#include "ts/local/ProcWalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace ts::proc {

namespace {

uint32_t ReadLoginUid(int DirFd)
{
    char buffer[32];
    bool ok = false;
    std::string_view text = ReadSmallFile(DirFd, "loginuid", buffer, sizeof(buffer), ok);
    uint32_t uid = kUnsetAuditId;
    if (!ok || !ParseDecimal(text, uid))
        return kUnsetAuditId;
    return uid;
}

// The processes without a session of their own, placed in the xrdp desktop
// they descend from, by the rule of ReadXrdpTreeSession on the table read.
void PlaceInXrdpTrees(TProcSnapshot& Snapshot, const std::vector<size_t>& Undecided)
{
    std::unordered_map<uint32_t, size_t> byPid;
    byPid.reserve(Snapshot.Processes.size());
    for (size_t i = 0; i < Snapshot.Processes.size(); ++i)
        byPid.emplace(Snapshot.Processes[i].ProcessId, i);
    auto isRootSesman = [&](const TProcEntry& Entry) {
        return Entry.bRootManager && Entry.Comm == kSesmanName;
    };
    for (size_t index : Undecided) {
        TProcEntry& entry = Snapshot.Processes[index];
        uint32_t child = entry.ProcessId;
        uint32_t parent = entry.Ppid;
        for (int depth = 0; depth < kMaxTreeDepth && parent != 0; ++depth) {
            auto found = byPid.find(parent);
            if (found == byPid.end())
                break;
            const TProcEntry& above = Snapshot.Processes[found->second];
            auto aboveAbove = byPid.find(above.Ppid);
            if (isRootSesman(above) && (aboveAbove == byPid.end() ||
                                        !isRootSesman(Snapshot.Processes[aboveAbove->second]))) {
                entry.SessionId = XrdpTreeSession(child);
                break;
            }
            child = parent;
            parent = above.Ppid;
        }
    }
}

// The user of each xrdp desktop: the real uid of its lowest-numbered
// process that is not root's, else root.
void FindXrdpTreeUsers(int RootFd, TProcSnapshot& Snapshot)
{
    std::unordered_map<uint32_t, std::pair<uint32_t, uint32_t>> users; // id: pid, uid
    std::vector<uint32_t> order;
    for (const TProcEntry& entry : Snapshot.Processes) {
        if (!IsXrdpTreeSession(entry.SessionId))
            continue;
        auto [found, inserted] = users.try_emplace(entry.SessionId, 0u, 0u);
        if (inserted)
            order.push_back(entry.SessionId);
        if (found->second.first != 0 && found->second.first < entry.ProcessId)
            continue;
        sshlink::TFileDescriptor dir(::openat(RootFd, std::to_string(entry.ProcessId).c_str(),
                                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        uint32_t uid = 0;
        if (dir.Valid() && ReadRealUid(dir.Get(), uid) && uid != 0)
            found->second = {entry.ProcessId, uid};
    }
    for (uint32_t id : order)
        Snapshot.Sessions.push_back({id, kUnsetAuditId, users[id].second});
}

// The load and start of Entry from its stat text, and its owner: KnownUid
// where its status was read already; a kernel thread is root's; else the
// owner of its directory, which needs no read, unless that is root: a
// process whose uid changed may not be dumped, and its directory is root's.
// Such an owner stays unset here and ReadRootOwners reads it: false then.
bool ReadDetails(int DirFd, std::string_view StatText, uint32_t KnownUid, TProcEntry& Entry)
{
    TStatDetails details;
    if (ParseStatDetails(StatText, details)) {
        Entry.StartTime = details.StartTime;
        Entry.CpuTicks = details.CpuTicks;
        Entry.RssPages = details.bKernelThread ? 0 : details.RssPages;
    }
    struct stat st {};
    if (KnownUid != kUnsetAuditId)
        Entry.OwnerUid = KnownUid;
    else if (details.bKernelThread)
        Entry.OwnerUid = 0;
    else if (::fstat(DirFd, &st) == 0 && st.st_uid != 0)
        Entry.OwnerUid = st.st_uid;
    else
        return false;
    return true;
}

// From this many on, two threads share the status reads.
constexpr size_t kSharedOwnerReads = 256;

// The real uid of the processes at Indices from their status. A status
// costs about as much as the rest of a process, so on a machine of more
// than one processor a second thread reads half of them.
void ReadRootOwners(int RootFd, TProcSnapshot& Snapshot, const std::vector<size_t>& Indices)
{
    auto read = [&](size_t From, size_t To) {
        for (size_t i = From; i < To; ++i) {
            TProcEntry& entry = Snapshot.Processes[Indices[i]];
            const std::string path = std::to_string(entry.ProcessId) + "/status";
            char buffer[4096];
            bool ok = false;
            const std::string_view text =
                ReadSmallFile(RootFd, path.c_str(), buffer, sizeof(buffer), ok);
            uint32_t uid = 0;
            if (ok && ParseStatusRealUid(text, uid))
                entry.OwnerUid = uid;
        }
    };
    const size_t half = Indices.size() / 2;
    if (Indices.size() < kSharedOwnerReads || std::thread::hardware_concurrency() < 2) {
        read(0, Indices.size());
        return;
    }
    std::thread other;
    try {
        other = std::thread(read, half, Indices.size());
    } catch (const std::system_error&) {
        read(0, Indices.size());
        return;
    }
    read(0, half);
    other.join();
}

} // namespace

bool TakeSnapshot(const char* ProcRoot, bool bXrdpTrees, TProcSnapshot& Snapshot, int& Error,
                  bool bDetails)
{
    Snapshot.Processes.clear();
    Snapshot.Sessions.clear();
    TProcWalker walker(ProcRoot);
    if (!walker.Opened()) {
        Error = walker.Error();
        return false;
    }
    Snapshot.Processes.reserve(1024);
    uint32_t pid = 0;
    int dirFd = -1;
    char statBuffer[1024];
    std::unordered_set<uint32_t> seen;
    std::vector<size_t> undecided, rootOwned;
    bool anySesman = false;
    while (walker.Next(pid, dirFd)) {
        bool ok = false;
        std::string_view statText =
            ReadSmallFile(dirFd, "stat", statBuffer, sizeof(statBuffer), ok);
        TStatFields stat;
        if (!ok || !ParseStat(statText, stat) || HasEnded(stat))
            continue;
        TOwnSession own;
        if (!ReadOwnSession(dirFd, own))
            continue;
        if (own.bFound && own.SessionId != 0 && seen.insert(own.SessionId).second) {
            const uint32_t loginUid = ReadLoginUid(dirFd);
            Snapshot.Sessions.push_back(
                {own.SessionId, loginUid, own.Uid != kUnsetAuditId ? own.Uid : loginUid});
        }
        uint32_t uid = kUnsetAuditId;
        const bool manager = (stat.Comm == kSesmanName || stat.Comm == kSesexecName) &&
                             ReadRealUid(dirFd, uid) && uid == 0;
        anySesman = anySesman || (manager && stat.Comm == kSesmanName);
        if (bXrdpTrees && !own.bFound)
            undecided.push_back(Snapshot.Processes.size());
        Snapshot.Processes.push_back(
            {pid, own.SessionId, stat.TtyNr, stat.Ppid, std::string(stat.Comm), manager});
        if (bDetails && !ReadDetails(dirFd, statText, uid != kUnsetAuditId ? uid : own.Uid,
                                     Snapshot.Processes.back()))
            rootOwned.push_back(Snapshot.Processes.size() - 1);
    }
    if (Snapshot.Processes.empty() && walker.Error() != 0) {
        Error = walker.Error();
        return false;
    }
    ReadRootOwners(walker.RootDescriptor(), Snapshot, rootOwned);
    // Without xrdp's session manager no process descends from it.
    if (bXrdpTrees && anySesman) {
        PlaceInXrdpTrees(Snapshot, undecided);
        FindXrdpTreeUsers(walker.RootDescriptor(), Snapshot);
    }
    return true;
}

} // namespace ts::proc
