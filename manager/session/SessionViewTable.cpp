#include "session/SessionViewTable.h"

#include "session/SessionTexts.h"

namespace {
using namespace SessionText;

// A session entry: its number, kind, state (how long disconnected) and
// client, then its logon, idle time, CPU and memory. Two lines whatever is
// known, so an entry keeps its height from one refresh to the next.
#define SESSION_DESCRIPTION                                                                        \
    "Session ID: $!SESSION_ID!$$, !KIND!$$, !STATE_TEXT!$$, !CLIENT!$\r\n$!SESSION_DETAILS!$"
// The session's kind, state and client are one searched value: a search
// then reads one more value an entry, not three.
#define SESSION_SEARCH "COMPUTER", "USER_NAME", "SESSION_ID", SESSION_TEXT_WORDS_COLUMN
#define USER_SESSION_SEARCH "USER_NAME", "COMPUTER", "SESSION_ID", SESSION_TEXT_WORDS_COLUMN
#define PROCESS_SEARCH                                                                             \
    "COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME", SESSION_TEXT_WORDS_COLUMN,              \
        "PROCESS_ID", "OWNER"
// What tells a process entry from its neighbours: its number, and its owner
// where that is not the session's user (the row's OWNER is empty then). On
// a line of their own where the description has one line, so that every
// process view's entries are two lines high and a long owner wraps nothing.
#define PROCESS_TAGS "$, PID !PROCESS_ID!$$, owner !OWNER!$"
#define PROCESS_TAGS_LINE "\r\n$PID !PROCESS_ID!$$, owner !OWNER!$"
// A user's sessions on every computer shown, added up.
#define USER_TOTAL "$!USER_TOTAL!$"

const TViewDesign Views[] = {
    {"Session View; Group By Server",
     "sessions-by-server",
     TOptionSet::SessionViews,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture,
     "$!USER_NAME!$",
     SESSION_DESCRIPTION,
     "SESSION_ID",
     UserPicture,
     {SESSION_SEARCH}},
    {"Session View; Group By User",
     "sessions-by-user",
     TOptionSet::SessionViews,
     "USER_NAME",
     "$!USER_NAME!$",
     UserPicture,
     "$!COMPUTER!$",
     SESSION_DESCRIPTION,
     "COMPUTER",
     ComputerPicture,
     {USER_SESSION_SEARCH},
     USER_TOTAL},
    {"Process View; Group By Server",
     "processes-by-server",
     TOptionSet::ProcessViews,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture,
     "$!PROCESS_NAME!$",
     "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)" PROCESS_TAGS_LINE,
     "",
     ProcessPicture,
     {PROCESS_SEARCH}},
    {"Process View; Group By User",
     "processes-by-user",
     TOptionSet::ProcessViews,
     "USER_NAME",
     "$!USER_NAME!$",
     UserPicture,
     "$!PROCESS_NAME!$",
     "$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$" PROCESS_TAGS,
     "",
     ProcessPicture,
     {PROCESS_SEARCH},
     USER_TOTAL},
    {"Process View; Group By Process",
     "processes-by-name",
     TOptionSet::ProcessViews,
     "PROCESS_NAME",
     "$!PROCESS_NAME!$",
     ProcessPicture,
     "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
     "$!COMPUTER!$\r\n$!PROCESS_NAME!$" PROCESS_TAGS,
     "",
     UserPicture,
     {PROCESS_SEARCH}},
    // Sessions by state, then by server: what is disconnected, on which server.
    {"Session View; Group By State",
     "sessions-by-state",
     TOptionSet::SessionViews,
     "STATE",
     "$!STATE_GROUP!$",
     NetworkPicture,
     "$!USER_NAME!$",
     SESSION_DESCRIPTION,
     "SESSION_ID",
     UserPicture,
     {SESSION_SEARCH},
     nullptr,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture},
};
} // namespace

std::span<const TViewDesign> ViewTable() { return Views; }

const TViewDesign* FindView(const QString& sName)
{
    const QString sWanted = sName.trimmed();
    for (const TViewDesign& view : Views)
        if (sWanted.compare(QLatin1String(view.sName), Qt::CaseInsensitive) == 0 ||
            sWanted.compare(QLatin1String(view.sAlias), Qt::CaseInsensitive) == 0)
            return &view;
    return nullptr;
}
