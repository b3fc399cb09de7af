/*
 * Keeps the sessions last read from each computer and two levels of sums per user: one inside each
 * computer's entry, one across the whole book. Take first subtracts the computer's old sums from
 * the book, then reads the new listing against the samples kept from the previous one, and adds
 * the new sums. Withdraw is the shared step that undoes a computer's share, so the book's sums
 * stay equal to the sum over its computers. Field answers a report's question by name, from the
 * row's own columns, the user sums, or the session and process found for the row.
 */
#include "session/SessionBook.h"

#include "report/ReportModelUnit.h"
#include "report/ReportText.h"
#include "session/DetailsText.h"
#include "vantor/ActionPlugin.h"

#include <algorithm>

namespace {
const QString sDisconnected = QStringLiteral(VANTOR_STATE_DISCONNECTED);
const QString sNoState = QStringLiteral("no state");
const QString sLogon = QStringLiteral("logon ");
const QString sIdle = QStringLiteral("idle ");
const QString sCpu = QStringLiteral("CPU ");
const QString sSession = QStringLiteral("1 session");
const QString sSessions = QStringLiteral("%1 sessions");
const QString sPartSeparator = QStringLiteral(", ");

// Adds with iSign 1 and takes away with -1. Memory is unsigned, so taking away stops at zero: 100
// less 300 gives 0 instead of wrapping to a huge number.
void Add(TUserTotal& Total, const TUserTotal& More, int iSign)
{
    Total.iSessions += iSign * More.iSessions;
    Total.iDetailed += iSign * More.iDetailed;
    Total.iLoad += iSign * More.iLoad;
    Total.iMemoryKiB = iSign > 0 ? Total.iMemoryKiB + More.iMemoryKiB
                                 : Total.iMemoryKiB - std::min(Total.iMemoryKiB, More.iMemoryKiB);
}

QString Key(const QString& sComputer) { return UpperAsciiLetters(sComputer); }

QString ValueOf(const TReportModel& Report, const TReportItem* poRow, const char* sColumn)
{
    // A column the report's header lacks reads as empty, just like an empty cell.
    const qsizetype i = Report.HeaderList().indexOf(QLatin1String(sColumn));
    return i < 0 ? QString() : poRow->Value(int(i));
}

QString StateText(const TSessionDetails& s)
{
    // Zero seconds still counts as disconnected and is shown; only -1 leaves the state alone.
    const int64_t iFor = s.DisconnectedFor();
    return iFor >= 0 ? s.sState + u' ' + DurationText(iFor) : s.sState;
}

// The session's times and load on one line: logon, idle, CPU and memory.
QString SessionLine(const TSessionDetails& s, const QDateTime& Now)
{
    QStringList parts;
    // An unknown logon or idle time is -1 and its part is dropped, while 0 seconds idle is kept.
    if (s.iLogonTime >= 0)
        parts.append(sLogon + ClockText(s.iLogonTime, Now));
    if (s.iIdle >= 0)
        parts.append(sIdle + DurationText(s.iIdle));
    parts.append(sCpu + LoadText(s.iLoad));
    parts.append(MemoryText(s.iMemoryKiB));
    return parts.join(sPartSeparator);
}

QString TotalText(const TUserTotal& t)
{
    // Sessions without details count in iSessions but bring no load, so a user with three
    // sessions, one of them detailed, gets "3 sessions", and one with no detailed session gets no
    // text.
    if (t.iDetailed == 0)
        return QString();
    return (t.iSessions == 1 ? sSession : sSessions.arg(t.iSessions)) + sPartSeparator + sCpu +
           LoadText(t.iLoad) + sPartSeparator + MemoryText(t.iMemoryKiB);
}
} // namespace

QString SessionSummary(const TSessionDetails& s, const QDateTime& Now)
{
    if (!s.HasDetails())
        return QString();
    QStringList parts{s.sKind};
    if (!s.sState.isEmpty())
        parts.append(StateText(s));
    if (!s.sClient.isEmpty())
        parts.append(s.sClient);
    parts.append(SessionLine(s, Now));
    return parts.join(sPartSeparator);
}

TListingRead TSessionBook::Take(const QString& sComputer, const QString& sListing,
                                int64_t iLocalNow)
{
    oListedAt = QDateTime::fromSecsSinceEpoch(iLocalNow);
    TComputer& computer = Computers[Key(sComputer)];
    // Must come before Sessions and Users are filled again, or this computer's earlier sessions
    // would be counted twice. It leaves Samples alone, which ReadListing needs next.
    Withdraw(computer);
    TListingRead read = ReadListing(sListing, computer.Samples, iLocalNow);
    // ReadListing only borrowed the old samples, so they are replaced after it returns. The caller
    // gets the rows and sessions, but no samples.
    computer.Samples = std::move(read.Samples);
    read.Samples.clear();
    computer.Sessions = read.Sessions;
    for (size_t i = 0; i < computer.Sessions.size(); ++i) {
        const TSessionDetails& s = computer.Sessions[i];
        // The index holds only while Sessions keeps its order; the two are filled and cleared
        // together.
        computer.SessionAt.insert(s.sSession, int(i));
        TUserTotal& user = computer.Users[s.sUser];
        Add(user, TUserTotal{1, s.HasDetails() ? 1 : 0, s.iLoad, s.iMemoryKiB}, 1);
    }
    // A user new to the book starts from a zero total. With two sessions here and one on another
    // computer, the book's total becomes 3.
    for (auto it = computer.Users.cbegin(); it != computer.Users.cend(); ++it)
        Add(Users[it.key()], it.value(), 1);
    return read;
}

void TSessionBook::Withdraw(TComputer& Computer)
{
    for (auto it = Computer.Users.cbegin(); it != Computer.Users.cend(); ++it) {
        auto user = Users.find(it.key());
        if (user == Users.end())
            continue;
        Add(user.value(), it.value(), -1);
        // The user's last session is gone, so the entry goes too; a later lookup gives the same
        // zero total.
        if (user->iSessions <= 0)
            Users.erase(user);
    }
    Computer.Users.clear();
    Computer.Sessions.clear();
    Computer.SessionAt.clear();
}

// Drops the samples along with the sessions, so the computer's next listing gets loads averaged
// since each process started, unlike after ForgetSessions.
void TSessionBook::Forget(const QString& sComputer)
{
    auto it = Computers.find(Key(sComputer));
    if (it == Computers.end())
        return;
    Withdraw(it.value());
    Computers.erase(it);
}

void TSessionBook::ForgetSessions()
{
    // Each entry stays in Computers with its Samples, ready for the next Take.
    for (TComputer& computer : Computers)
        Withdraw(computer);
    Users.clear();
}

void TSessionBook::Clear()
{
    Computers.clear();
    Users.clear();
}

const TSessionDetails* TSessionBook::Find(const QString& sComputer, const QString& sSession) const
{
    auto computer = Computers.constFind(Key(sComputer));
    if (computer == Computers.cend())
        return nullptr;
    auto at = computer->SessionAt.constFind(sSession);
    // Points into the computer's own vector, so it holds only until that computer is next taken,
    // withdrawn or cleared.
    return at == computer->SessionAt.cend() ? nullptr : &computer->Sessions[size_t(at.value())];
}

std::span<const TSessionDetails> TSessionBook::Sessions(const QString& sComputer) const
{
    auto computer = Computers.constFind(Key(sComputer));
    if (computer == Computers.cend())
        return {};
    return computer->Sessions;
}

const TProcessSample* TSessionBook::FindProcess(const QString& sComputer, uint32_t iPid) const
{
    auto computer = Computers.constFind(Key(sComputer));
    // After ForgetSessions the samples remain but nothing is shown, so they are not given out. The
    // binary search below relies on ReadListing's order by ascending pid.
    if (computer == Computers.cend() || computer->Sessions.empty())
        return nullptr;
    const std::vector<TProcessSample>& samples = computer->Samples;
    auto it = std::lower_bound(samples.begin(), samples.end(), iPid,
                               [](const TProcessSample& p, uint32_t i) { return p.iPid < i; });
    return it != samples.end() && it->iPid == iPid ? &*it : nullptr;
}

TUserTotal TSessionBook::UserTotal(const QString& sUser) const { return Users.value(sUser); }

QString TSessionBook::Field(const QString& sName, const QString& sTarget, const TReportItem* poRow,
                            const TReportModel& Report, const QDateTime& Now) const
{
    if (!poRow)
        return QString();
    // The state group and the user total come before any session lookup: they need only the row's
    // columns and the user sums, and so also answer for a row whose session is unknown or has no
    // details.
    if (sName == QLatin1String(DetailsField::StateGroup)) {
        const QString sState = ValueOf(Report, poRow, VANTOR_COLUMN_STATE);
        return sState.isEmpty() ? sNoState : sState;
    }
    if (sName == QLatin1String(DetailsField::UserTotal))
        return TotalText(Users.value(ValueOf(Report, poRow, VANTOR_COLUMN_USER_NAME)));
    if (sName == QLatin1String(DetailsField::ProcessCpu) ||
        sName == QLatin1String(DetailsField::ProcessMemory)) {
        bool bNumber = false;
        const uint32_t iPid = ValueOf(Report, poRow, VANTOR_COLUMN_PROCESS_ID).toUInt(&bNumber);
        const TProcessSample* p = bNumber ? FindProcess(sTarget, iPid) : nullptr;
        const TSessionDetails* s = Find(sTarget, ValueOf(Report, poRow, VANTOR_COLUMN_SESSION_ID));
        // The session is checked as well as the process, because a listing without details leaves
        // each load at 0, which would otherwise be shown as a measured value.
        if (!p || !s || !s->HasDetails())
            return QString();
        return sName == QLatin1String(DetailsField::ProcessCpu) ? LoadNumber(p->iLoad)
                                                                : QString::number(p->iMemoryKiB);
    }
    // The remaining fields describe the row's session and stay empty unless its listing gave
    // details.
    const TSessionDetails* s = Find(sTarget, ValueOf(Report, poRow, VANTOR_COLUMN_SESSION_ID));
    if (!s || !s->HasDetails())
        return QString();
    if (sName == QLatin1String(DetailsField::Kind))
        return s->sKind;
    if (sName == QLatin1String(DetailsField::Client))
        return s->sClient;
    if (sName == QLatin1String(DetailsField::StateText))
        return StateText(*s);
    if (sName == QLatin1String(DetailsField::SessionLine))
        return SessionLine(*s, Now);
    if (sName == QLatin1String(DetailsField::LogonTime))
        return UtcText(s->iLogonTime);
    if (sName == QLatin1String(DetailsField::Idle))
        return s->iIdle >= 0 ? QString::number(s->iIdle) : QString();
    if (sName == QLatin1String(DetailsField::Cpu))
        return LoadNumber(s->iLoad);
    if (sName == QLatin1String(DetailsField::Memory))
        return QString::number(s->iMemoryKiB);
    return QString();
}
