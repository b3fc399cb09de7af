#include "session/SessionViewTable.h"

#include "session/SessionTexts.h"

namespace {
using namespace SessionText;

const TViewDesign Views[] = {
    {"Session View; Group By Server",
     "sessions-by-server",
     TOptionSet::SessionViews,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture,
     "$!USER_NAME!$",
     "Session ID: $!SESSION_ID!$",
     "SESSION_ID",
     UserPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID"}},
    {"Session View; Group By User",
     "sessions-by-user",
     TOptionSet::SessionViews,
     "USER_NAME",
     "$!USER_NAME!$",
     UserPicture,
     "$!COMPUTER!$",
     "Session ID: $!SESSION_ID!$",
     "COMPUTER",
     ComputerPicture,
     {"USER_NAME", "COMPUTER", "SESSION_ID"}},
    {"Process View; Group By Server",
     "processes-by-server",
     TOptionSet::ProcessViews,
     "COMPUTER",
     "$!COMPUTER!$",
     ComputerPicture,
     "$!PROCESS_NAME!$",
     "$!USER_NAME!$ ($Session ID: !SESSION_ID!$)",
     "",
     ProcessPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}},
    {"Process View; Group By User",
     "processes-by-user",
     TOptionSet::ProcessViews,
     "USER_NAME",
     "$!USER_NAME!$",
     UserPicture,
     "$!PROCESS_NAME!$",
     "$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$",
     "",
     ProcessPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}},
    {"Process View; Group By Process",
     "processes-by-name",
     TOptionSet::ProcessViews,
     "PROCESS_NAME",
     "$!PROCESS_NAME!$",
     ProcessPicture,
     "$!USER_NAME!$ $(Session ID:!SESSION_ID!)$",
     "$!COMPUTER!$\r\n$!PROCESS_NAME!$",
     "",
     UserPicture,
     {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"}},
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
