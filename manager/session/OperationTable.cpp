/*
 * Holds the session screen's operations as one constant table and derives requests, option lists,
 * confirmation questions and progress texts from it. An action name is resolved to its row by
 * OperationOf, and SetRequestValues then walks that row's value list, taking each value from a
 * listing column, the message, the title or a fixed text. The references and pointers handed out
 * lead into the table, so they stay valid while the program runs and callers must not free them.
 * Row order matters, since OptionsOf keeps it.
 */
#include "session/OperationTable.h"

#include "PluginExecuteUnit.h"
#include "session/SessionTexts.h"
#include "vantor/ActionPlugin.h"

#include <QLocale>
#include <QSet>
#include <cmath>

namespace {
// Every listing the plug-in answers with, a command's included, carries the
// sessions' and processes' details.
#define DETAILS_VALUE                                                                              \
    {                                                                                              \
        VANTOR_VALUE_DETAILS, TValueSource::Fixed, nullptr, VANTOR_DETAILS_YES                     \
    }

// Holds no Column value, which SetListingValues relies on when it passes an empty Field function.
const TRequestValue ListingValues[] = {DETAILS_VALUE};

// Every command carries all five values; the plug-in reads the ones it needs.
const TRequestValue CommandValues[] = {
    {VANTOR_VALUE_PROCESS_ID, TValueSource::Column, VANTOR_COLUMN_PROCESS_ID},
    {VANTOR_VALUE_SESSION_ID, TValueSource::Column, VANTOR_COLUMN_SESSION_ID},
    {VANTOR_VALUE_MESSAGE, TValueSource::Message, nullptr},
    {VANTOR_VALUE_TITLE, TValueSource::Title, nullptr},
    {VANTOR_VALUE_USER_NAME, TValueSource::Column, VANTOR_COLUMN_USER_NAME},
    DETAILS_VALUE,
};

// The options of a view stand in the order of this table.
const TOperation Table[] = {
    {VANTOR_ACTION_LIST, false, "Getting List", nullptr, TOptionSet::None, false, ListingValues},
    {VANTOR_ACTION_SEND_MESSAGE, true, "Send Message", "Send Message", TOptionSet::SessionViews,
     true, CommandValues},
    {VANTOR_ACTION_DISCONNECT_SESSION, true, "Reset Session", "Reset Session",
     TOptionSet::SessionViews, false, CommandValues, "Reset"},
    {VANTOR_ACTION_LOGOFF_SESSION, true, "Logoff Session", "Logoff Session",
     TOptionSet::SessionViews, false, CommandValues, "Log off"},
    {VANTOR_ACTION_KILL_PROCESS, true, "Kill Process", "Kill Process", TOptionSet::ProcessViews,
     false, CommandValues, "Kill"},
};

// The comparison is case-sensitive, and null means that no row has this action.
const TOperation* Find(const QString& sAction)
{
    for (const TOperation& op : Table)
        if (sAction == QLatin1String(op.sAction))
            return &op;
    return nullptr;
}
} // namespace

std::span<const TOperation> Operations() { return Table; }

const TOperation& OperationOf(const QString& sAction)
{
    // Looked up once, on the first call. The table must keep its VANTOR_ACTION_DISCONNECT_SESSION
    // row, or this would dereference null.
    static const TOperation& oReset = *Find(QLatin1String(VANTOR_ACTION_DISCONNECT_SESSION));
    const TOperation* op = Find(sAction);
    return op ? *op : oReset;
}

std::vector<const TOperation*> OptionsOf(TOptionSet eSet)
{
    std::vector<const TOperation*> options;
    // Rows without an option text are skipped, which keeps the listing out of the lists.
    // SessionViews yields Send Message, Reset Session and Logoff Session; ProcessViews yields Kill
    // Process.
    for (const TOperation& op : Table)
        if (op.sOption && op.eOffered == eSet)
            options.push_back(&op);
    return options;
}

void SetRequestValues(TPluginRequest& Request, const TOperation& Operation,
                      const std::function<QString(const QString& sColumn)>& Field,
                      const QString& sMessage, const QString& sTitle)
{
    for (const TRequestValue& value : Operation.Values) {
        const QString sName = QString::fromUtf8(value.sName);
        switch (value.eSource) {
        case TValueSource::Column:
            // Field must be callable for an operation with Column values, as calling an empty
            // std::function throws.
            Request.SetValue(sName, Field(QString::fromUtf8(value.sColumn)));
            break;
        case TValueSource::Message:
            Request.SetValue(sName, sMessage);
            break;
        case TValueSource::Title:
            Request.SetValue(sName, sTitle);
            break;
        case TValueSource::Fixed:
            Request.SetValue(sName, QString::fromUtf8(value.sFixed));
            break;
        }
    }
}

QString ConfirmationText(const TOperation& Operation, const std::vector<TCommandEntry>& Targets)
{
    // Sets count each user and server once, however many targets name them. Servers are lowercased
    // first: anna on SRV1, anna on srv1 and ben on SRV2 give "Log off 3 sessions of 2 users on 2
    // servers?".
    QSet<QString> users;
    QSet<QString> servers;
    for (const TCommandEntry& t : Targets) {
        users.insert(t.sUser);
        servers.insert(t.sComputer.toLower());
    }
    // The question is in English, so its numbers are too, whatever the user's locale: 1200 shows
    // as "1,200".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto count = [&](qsizetype n, const char* sOne, const char* sMany) {
        return english.toString(n) + u' ' + QString::fromUtf8(n == 1 ? sOne : sMany);
    };
    const bool bProcesses = Operation.eOffered == TOptionSet::ProcessViews;
    // An operation without a confirmation verb falls back to its action name, so the question
    // never starts from a null text.
    return QString::fromUtf8(Operation.sConfirmVerb ? Operation.sConfirmVerb : Operation.sAction) +
           u' ' +
           count(qsizetype(Targets.size()), bProcesses ? "process" : "session",
                 bProcesses ? "processes" : "sessions") +
           QStringLiteral(" of ") + count(users.size(), "user", "users") + QStringLiteral(" on ") +
           count(servers.size(), "server", "servers") + u'?';
}

void SetListingValues(TPluginRequest& Request)
{
    SetRequestValues(Request, OperationOf(QStringLiteral(VANTOR_ACTION_LIST)), {}, QString(),
                     QString());
}

// An action outside the table shows the reset's progress word, through OperationOf. A Total of
// zero or less gives 0 percent instead of a division by zero.
QString ProgressText(const QString& sAction, int Position, int Total)
{
    // Halves go to the even neighbour: 12.5 gives 12, 37.5 gives 38.
    const double fPercent = Total > 0 ? double(Position) / double(Total) * 100.0 : 0.0;
    // lrint follows the current rounding mode, by default to nearest with halves to even: 1 of 8
    // shows 12, 3 of 8 shows 38, and 1 of 3 shows 33.
    const long iPercent = std::lrint(fPercent);
    return QString::fromUtf8(OperationOf(sAction).sProgress) +
           QString::fromUtf8(SessionText::ProgressDash) + QString::number(iPercent) +
           QString::fromUtf8(SessionText::ProgressSuffix);
}
