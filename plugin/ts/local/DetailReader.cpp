/*
 * Fills the descriptive fields of process and session records from a snapshot of the process
 * table, logind's records and a few reads below /proc and the device folder. FillSessionDetails
 * groups the snapshot by session in one pass, then adds to each session's facts step by step and
 * lets details::DecideDetails write the record. The order matters, since NeedsEnvironment and
 * KindOf judge by the facts gathered so far. Environments and xrdp connections are read only for
 * sessions that call for them, and terminal times are kept for the length of one call. The
 * gathered data points into the snapshot, which must stay unchanged meanwhile.
 */
#include "ts/local/DetailReader.h"

#include "sshlink/FileDescriptor.h"
#include "ts/DesktopPlace.h"
#include "ts/NameLimit.h"
#include "ts/local/DetailText.h"
#include "ts/local/ProcEnviron.h"
#include "ts/local/ProcWalk.h"
#include "ts/local/ResetKind.h"
#include "ts/local/SessionDetails.h"
#include "ts/local/TerminalWrite.h"
#include "ts/local/XrdpConnection.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace ts {

namespace {

// Members whose environment is read for SSH_CONNECTION, per session.
constexpr size_t kMaxEnvironmentReads = 8;
// /proc/stat holds every CPU and interrupt before btime.
constexpr size_t kMaxStatBytes = 4u << 20;

// Reads until end of file, since files in /proc don't tell their size beforehand. Gives an empty
// text when the file can't be opened, and what was read so far when a read fails. Limit is tested
// before each read, so the last block may go past it.
std::string ReadWhole(const std::string& Path, size_t Limit)
{
    std::string text;
    sshlink::TFileDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Valid())
        return text;
    char buffer[16384];
    ssize_t n = 0;
    while (text.size() < Limit &&
           ((n = ::read(file.Get(), buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Whole seconds and the rest are converted apart, so that large counts don't overflow in a
// multiplication by 1000. With 100 ticks per second, 12345 ticks give 123000 + 450 = 123450 ms.
// PerSecond must not be 0, which ReadDetailClock ensures.
uint64_t TicksToMs(uint64_t Ticks, uint64_t PerSecond)
{
    return Ticks / PerSecond * 1000 + Ticks % PerSecond * 1000 / PerSecond;
}

// sshd, and the programs of newer OpenSSH (sshd-session, sshd-auth).
bool IsSshd(std::string_view Comm) { return Comm == "sshd" || Comm.starts_with("sshd-"); }

// On Linux, major 4 holds tty1 to tty63 at minors 1 to 63. Minor 0 is whichever console is in
// front, and serial lines begin at 64.
bool IsVirtualConsole(uint32_t TtyNr)
{
    const proc::TTtyDevice device = proc::DecodeTtyNr(TtyNr);
    return device.Major == 4 && device.Minor >= 1 && device.Minor < 64;
}

// Members points into the snapshot's entries; Terminals holds each device number once.
struct TGathered {
    details::TSessionFacts Facts;
    std::vector<const proc::TProcEntry*> Members;
    std::vector<uint32_t> Terminals;
};

// What each session's members tell by their names, terminals and starts.
std::unordered_map<uint32_t, TGathered> GatherMembers(const proc::TProcSnapshot& Table,
                                                      const TDetailClock& Clock)
{
    std::unordered_map<uint32_t, TGathered> sessions;
    for (const proc::TProcEntry& entry : Table.Processes) {
        // Kernel threads carry session 0 and belong to no login.
        if (entry.SessionId == 0)
            continue;
        TGathered& session = sessions[entry.SessionId];
        details::TSessionFacts& facts = session.Facts;
        facts.bMembers = true;
        session.Members.push_back(&entry);
        // Without a known boot time the starts stay unset, as they could not be put on the
        // calendar.
        if (Clock.BootTime >= 0) {
            // StartTime counts ticks since boot. With BootTime 1000000 and 100 ticks per second, a
            // StartTime of 12345 gives 1000123.
            const int64_t start =
                Clock.BootTime + static_cast<int64_t>(entry.StartTime / Clock.TicksPerSecond);
            // A negative FirstStart means that no start has been taken yet; a plain minimum would
            // keep it negative forever.
            facts.FirstStart = facts.FirstStart < 0 ? start : std::min(facts.FirstStart, start);
            facts.NewestStart = std::max(facts.NewestStart, start);
        }
        facts.bSshd = facts.bSshd || IsSshd(entry.Comm);
        facts.bLogin = facts.bLogin || entry.Comm == "login";
        if (entry.TtyNr != 0) {
            facts.bTerminal = true;
            facts.bConsoleTty = facts.bConsoleTty || IsVirtualConsole(entry.TtyNr);
            if (std::find(session.Terminals.begin(), session.Terminals.end(), entry.TtyNr) ==
                session.Terminals.end())
                session.Terminals.push_back(entry.TtyNr);
        }
    }
    // May add a session that has no entry from the loop above; its Members are then empty.
    for (const auto& [id, kind] : ResetKindsOf(Table))
        sessions[id].Facts.ResetKind = kind;
    return sessions;
}

// The client of SSH_CONNECTION of the first members, in the table's order,
// that may carry it (sshd's own environment does not), where readable.
std::optional<std::string>
SshClientOf(int RootFd, const std::vector<const proc::TProcEntry*>& Members, char* Buffer)
{
    // Counts the members whose environment is tried, readable or not, so that a session with many
    // processes costs at most eight reads. Members that are sshd are passed over without counting.
    size_t tried = 0;
    for (const proc::TProcEntry* member : Members) {
        if (IsSshd(member->Comm))
            continue;
        if (++tried > kMaxEnvironmentReads)
            break;
        const std::string path = std::to_string(member->ProcessId) + "/environ";
        int error = 0;
        std::string_view environment;
        if (!proc::ReadEnvironment(RootFd, path.c_str(), Buffer, environment, error))
            continue;
        const auto value = proc::EnvironmentValue(environment, "SSH_CONNECTION");
        const std::string_view client = value ? proc::SshClientOf(*value) : std::string_view();
        // A missing or unusable variable leads on to the next member. The client is returned as a
        // string of its own, because the caller uses Buffer again for the next session.
        if (!client.empty())
            return std::string(client);
    }
    return std::nullopt;
}

// The connections of xrdp desktops, read only when a listing has one.
class TXrdpLinks {
public:
    // Keeps references to both arguments, which must outlive the object.
    TXrdpLinks(const proc::TProcSnapshot& Table, const std::string& ProcRoot)
        : Table(Table), ProcRoot(ProcRoot)
    {
    }

    // A process named xrdp outside the session that serves it; without any
    // xrdp process no client can be there.
    details::TClientLink Of(uint32_t SessionId, const std::vector<const proc::TProcEntry*>& Members,
                            std::string& Client)
    {
        // The first call collects the xrdp processes of the whole table; later calls, for other
        // sessions, use the same Servers and SessionOf.
        if (!Servers) {
            std::vector<uint32_t> candidates;
            for (const proc::TProcEntry& entry : Table.Processes)
                if (entry.Comm == xrdp::kConnectionName) {
                    candidates.push_back(entry.ProcessId);
                    SessionOf[entry.ProcessId] = entry.SessionId;
                }
            Servers.emplace(ProcRoot, candidates);
        }
        if (SessionOf.empty())
            return details::TClientLink::Absent;
        // Only these members are asked about. A session made up of root managers alone passes an
        // empty list.
        std::vector<uint32_t> pids;
        for (const proc::TProcEntry* member : Members)
            if (!member->bRootManager) // it may hold what other logins left it
                pids.push_back(member->ProcessId);
        std::vector<xrdp::TServing> serving;
        int error = 0;
        if (!Servers->Serving(pids, serving, error))
            return details::TClientLink::Unknown;
        for (const xrdp::TServing& server : serving)
            if (SessionOf[server.ProcessId] != SessionId) {
                Client = server.Client;
                return details::TClientLink::Connected;
            }
        // Absent is claimed only if nothing was refused; otherwise a connection may exist that
        // could not be seen.
        return Servers->Refused() != 0 ? details::TClientLink::Unknown
                                       : details::TClientLink::Absent;
    }

private:
    const proc::TProcSnapshot& Table;
    const std::string& ProcRoot;
    std::optional<xrdp::TServers> Servers;
    // The session of each process named xrdp, by process id; empty after the first call when there
    // is none.
    std::unordered_map<uint32_t, uint32_t> SessionOf;
};

// The latest access of the terminals, as `w` reads a terminal's last input.
class TTerminalInput {
public:
    explicit TTerminalInput(const std::string& DevRoot) : DevRoot(DevRoot) {}

    // Each terminal is looked up once per object, and a failed lookup is remembered as -1 as well.
    // The result is -1 when no terminal has a known time.
    int64_t Latest(const std::vector<uint32_t>& Terminals)
    {
        int64_t latest = -1;
        for (uint32_t terminal : Terminals) {
            auto [found, made] = Accessed.try_emplace(terminal, -1);
            // Left empty for a terminal already looked up, which skips the stat below.
            const std::string path = made ? TerminalPath(terminal) : std::string();
            struct stat st {};
            // Cuts the four characters of "/dev" so that DevRoot can take their place:
            // "/dev/pts/3" becomes DevRoot followed by "/pts/3".
            if (!path.empty() && ::stat((DevRoot + path.substr(4)).c_str(), &st) == 0)
                found->second = st.st_atim.tv_sec;
            latest = std::max(latest, found->second);
        }
        return latest;
    }

private:
    const std::string& DevRoot;
    std::unordered_map<uint32_t, int64_t> Accessed;
};

} // namespace

TDetailClock ReadDetailClock(const std::string& ProcRoot)
{
    TDetailClock clock;
    clock.Now = static_cast<int64_t>(::time(nullptr));
    const long ticks = ::sysconf(_SC_CLK_TCK);
    const long page = ::sysconf(_SC_PAGESIZE);
    // The fallbacks also keep the divisor in TicksToMs and GatherMembers from being 0 or negative.
    clock.TicksPerSecond = ticks > 0 ? static_cast<uint64_t>(ticks) : 100;
    clock.PageBytes = page > 0 ? static_cast<uint64_t>(page) : 4096;
    proc::ParseUptime(ReadWhole(ProcRoot + "/uptime", 4096), clock.UptimeMs);
    proc::ParseBootTime(ReadWhole(ProcRoot + "/stat", kMaxStatBytes), clock.BootTime);
    return clock;
}

void FillProcessDetails(const proc::TProcEntry& Entry, const TDetailClock& Clock, TUserNames& Names,
                        TProcessRecord& Process)
{
    // Without a known owner, the record's Owner stays as it was.
    if (Entry.OwnerUid != proc::kUnsetAuditId)
        Process.Owner = LimitName(Names.NameOf(Entry.OwnerUid));
    Process.CpuMs = TicksToMs(Entry.CpuTicks, Clock.TicksPerSecond);
    // The page size is brought to KiB first: with 4096-byte pages, 250 pages are 250 * 4 = 1000
    // KiB.
    Process.MemoryKiB = Entry.RssPages * (Clock.PageBytes / 1024);
    const uint64_t started = TicksToMs(Entry.StartTime, Clock.TicksPerSecond);
    // Both times count from boot: an uptime of 50000 ms and a start at 12000 ms give an age of
    // 38000 ms. A process that started after the uptime was read gets 0, where the unsigned
    // subtraction would wrap to a huge age.
    Process.AgeMs = Clock.UptimeMs > started ? Clock.UptimeMs - started : 0;
}

void FillSessionDetails(const proc::TProcSnapshot& Table, const TLogind& Logind,
                        const std::string& ProcRoot, const std::string& DevRoot,
                        const TDetailClock& Clock, std::vector<TSessionRecord>& Sessions)
{
    std::unordered_map<uint32_t, TGathered> gathered = GatherMembers(Table, Clock);
    // If this fails, only the SSH clients stay unknown; the other details are still filled.
    sshlink::TFileDescriptor root(::open(ProcRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::unique_ptr<char[]> environment; // made for the first session that needs it
    TXrdpLinks links(Table, ProcRoot);
    TTerminalInput input(DevRoot);
    for (TSessionRecord& session : Sessions) {
        if (session.SessionId == 0)
            continue;
        // Creates an empty entry for a session without processes in the snapshot, so it passes
        // through the same steps with default facts.
        TGathered& found = gathered[session.SessionId];
        details::TSessionFacts& facts = found.Facts;
        TLogindSession record;
        // Must come before the two decisions below, which take logind's state, service, host and
        // seat into account.
        if (Logind.SessionRecord(session.SessionId, record)) {
            facts.LogindState = std::move(record.State);
            facts.LogindService = std::move(record.Service);
            facts.RemoteHost = std::move(record.RemoteHost);
            facts.bLogindSeat = record.bSeat;
        }
        if (root.Valid() && !found.Members.empty() && details::NeedsEnvironment(facts)) {
            if (!environment)
                environment.reset(new char[desktop::kMaxEnvironmentBytes]);
            facts.SshClient = SshClientOf(root.Get(), found.Members, environment.get());
        }
        facts.LastInput = input.Latest(found.Terminals);
        // The kind is worked out here only to learn whether the xrdp processes need a look; other
        // sessions keep the default Link.
        if (details::KindOf(facts) == TSessionKind::Xrdp)
            facts.Link = links.Of(session.SessionId, found.Members, facts.LinkClient);
        // Last, because it writes the record from the facts as they stand now.
        details::DecideDetails(session.SessionId, facts, Clock.Now, session);
    }
}

} // namespace ts
