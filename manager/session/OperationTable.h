#pragma once
// The session screen's operations as one table: the action the plug-in runs,
// what it works on, its progress word, its place in the option list and the
// values its requests carry. What the plug-in must spell alike comes from its
// interface header.
#include <QString>
#include <functional>
#include <span>
#include <vector>

class TPluginRequest;

// The option lists of the views.
enum class TOptionSet { None, SessionViews, ProcessViews };

// Where a request value comes from.
enum class TValueSource { Column, Message, Title, Fixed };

struct TRequestValue {
    const char* sName; // the value's name in the request
    TValueSource eSource;
    const char* sColumn;          // for TValueSource::Column: the listing column read
    const char* sFixed = nullptr; // for TValueSource::Fixed: the value itself
};

struct TOperation {
    const char* sAction;   // the action the plug-in runs
    bool bOnTicked;        // one request per ticked entry, else one per named computer
    const char* sProgress; // the progress word of the status bar
    const char* sOption;   // its item in the option list of eOffered; null if none
    TOptionSet eOffered;
    bool bAsksMessage; // "Execute" shows the message screen, whose "Send Message" runs it
    std::span<const TRequestValue> Values; // set on every request, in this order
    // Ends work: asked before it runs ("Log off 12 sessions of 9 users on 3
    // servers?"), with this verb; null for what ends nothing.
    const char* sConfirmVerb = nullptr;
};

std::span<const TOperation> Operations();

// The row of sAction, compared exactly. Any other action counts as a reset,
// which is also what its progress word has always said.
const TOperation& OperationOf(const QString& sAction);

// The operations that the option list of eSet offers, in the list's order.
std::vector<const TOperation*> OptionsOf(TOptionSet eSet);

// Sets the values of Operation on Request, in the table's order: a column's
// value from Field, the message and the title as given.
void SetRequestValues(TPluginRequest& Request, const TOperation& Operation,
                      const std::function<QString(const QString& sColumn)>& Field,
                      const QString& sMessage, const QString& sTitle);

// The question before Operation runs on the entries of Targets (each its
// computer and user): their number, of how many users, on how many servers.
struct TCommandEntry {
    QString sComputer;
    QString sUser;
};
QString ConfirmationText(const TOperation& Operation, const std::vector<TCommandEntry>& Targets);

// Sets the values of a listing (LIST) on Request.
void SetListingValues(TPluginRequest& Request);

// The status text of Position finished computers out of Total.
QString ProgressText(const QString& sAction, int Position, int Total);
