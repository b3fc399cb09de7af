#pragma once
// Listings with details as a plug-in writes them, made by the tests: the
// header, then one line per process, the session's details on its first row.
#include "vantor/ActionPlugin.h"

#include <QString>
#include <QStringList>

struct TDetailsRow {
    const char* sComputer;
    const char* sName;
    const char* sPid;
    const char* sSession;
    const char* sUser;
    const char* sOwner;
    const char* sCpuMs;
    const char* sMemoryKiB;
    const char* sAgeMs;
    // The session's, on its first row only (empty on the others).
    const char* sKind = "";
    const char* sState = "";
    const char* sClient = "";
    const char* sLogon = "";
    const char* sSince = "";
    const char* sIdle = "";
};

inline QString DetailsListing(std::initializer_list<TDetailsRow> Rows)
{
    QString sText = QStringLiteral(VANTOR_DETAILS_HEADER);
    for (const TDetailsRow& r : Rows)
        sText += QStringList{r.sComputer, r.sName,   r.sPid,       r.sSession, r.sUser,
                             r.sOwner,    r.sCpuMs,  r.sMemoryKiB, r.sAgeMs,   r.sKind,
                             r.sState,    r.sClient, r.sLogon,     r.sSince,   r.sIdle}
                     .join(u',') +
                 QStringLiteral(VANTOR_LINE_END);
    return sText;
}
