#pragma once
// TSessionBook: the details of every session shown, by computer, and what
// each computer's previous listing measured, so that the next one gives the
// load over the interval between the two. The session screen and the
// command line read every listing through it before the report gets the
// rows; the report asks it, by name, for what the rows leave out (times,
// idle, load, memory, the sums per user), as it draws an entry or writes
// CSV. No widget.
//
// Threads: one thread at a time (the user-interface thread in the program).
#include "report/ReportItem.h"
#include "session/SessionDetails.h"
#include "vantor/ActionPlugin.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <cstdint>
#include <span>
#include <vector>

class TReportModel;

// The sessions of one user on every computer shown, added up.
struct TUserTotal {
    int iSessions = 0;
    int iDetailed = 0; // of them, those whose listing carried details
    int64_t iLoad = 0; // hundredths of a percent
    uint64_t iMemoryKiB = 0;
};

// The fields the book gives a report's templates and CSV, besides the
// report's columns. Of the session of a row: its kind and client, its state
// with how long it is
// disconnected, a line of its times and load, its state as a group title,
// and as plain values its logon time (UTC), idle seconds, CPU % and memory
// (KiB); of the process of a row, its CPU % and memory; of the user of a
// row, the sums over the user's sessions on every computer shown.
namespace DetailsField {
inline constexpr const char* Kind = VANTOR_COLUMN_KIND;
inline constexpr const char* Client = VANTOR_COLUMN_CLIENT;
inline constexpr const char* StateText = "STATE_TEXT";
inline constexpr const char* SessionLine = "SESSION_DETAILS";
inline constexpr const char* StateGroup = "STATE_GROUP";
inline constexpr const char* UserTotal = "USER_TOTAL";
inline constexpr const char* LogonTime = "LOGON_TIME";
inline constexpr const char* Idle = "IDLE";
inline constexpr const char* Cpu = "CPU";
inline constexpr const char* Memory = "MEMORY";
inline constexpr const char* ProcessCpu = "PROCESS_CPU";
inline constexpr const char* ProcessMemory = "PROCESS_MEMORY";
} // namespace DetailsField

// A session's details in one line, as a dry run names what it would act
// on: kind, state, client, then logon, idle, CPU and memory.
QString SessionSummary(const TSessionDetails& Session, const QDateTime& Now);

class TSessionBook {
public:
    // Reads sComputer's listing: its sessions replace those the computer
    // had, and its samples are kept for the next listing. iLocalNow:
    // seconds since 1970 by this computer's clock.
    TListingRead Take(const QString& sComputer, const QString& sListing, int64_t iLocalNow);
    // The computer's sessions are shown no more (it failed, or went).
    void Forget(const QString& sComputer);
    // No session is shown any more; what the listings measured stays for
    // the next listing of each computer.
    void ForgetSessions();
    void Clear();

    // Computers are named as the report's targets, letter case aside.
    const TSessionDetails* Find(const QString& sComputer, const QString& sSession) const;
    // This computer's time of the latest listing read, which a field's
    // clock time is shown against (the time alone on its day).
    const QDateTime& ListedAt() const { return oListedAt; }
    // The computer's sessions in the order of its listing; none when unknown.
    std::span<const TSessionDetails> Sessions(const QString& sComputer) const;
    const TProcessSample* FindProcess(const QString& sComputer, uint32_t iPid) const;
    TUserTotal UserTotal(const QString& sUser) const;

    // The value of the field sUpperName (DetailsField) for a row of Report
    // whose target is sTarget; empty for any other name or an unknown
    // session. Now is the local time that ClockText measures days by.
    QString Field(const QString& sUpperName, const QString& sTarget, const TReportItem* poRow,
                  const TReportModel& Report, const QDateTime& Now) const;

private:
    struct TComputer {
        std::vector<TSessionDetails> Sessions;
        QHash<QString, int> SessionAt;       // by SESSION_ID
        std::vector<TProcessSample> Samples; // by ascending pid
        QHash<QString, TUserTotal> Users;
    };
    void Withdraw(TComputer& Computer);

    QHash<QString, TComputer> Computers; // by target, a to z in upper case
    QHash<QString, TUserTotal> Users;
    QDateTime oListedAt;
};
