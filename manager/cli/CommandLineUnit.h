#pragma once
// The program's command line. Without options Larkspan opens its window;
// with them it lists or acts for a script, without a window. One kind of
// work per call: a listing of computers, or one kind of command on one or
// more targets. A selection (--state, --kind, --idle-over,
// --disconnected-over, --session-user) narrows a listing to the sessions it
// chooses; with a selection, --message, --reset and --logoff name computers
// instead of targets and act on the sessions the selection chooses there.
#include "session/SessionSelection.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TViewDesign;

enum class TScriptMode { Window, Help, Version, List, Command };
enum class TListFormat { Text, Csv };

// What a command acts on: COMPUTER:ID, ID being a process id (kill) or a
// session id (the others); Column names which.
struct TScriptTarget {
    QString sComputer;
    QString sColumn;
    QString sId;
};

struct TCommandLine {
    TScriptMode eMode = TScriptMode::Window;
    // A listing, or a command with a selection: each computer once, in the
    // order given.
    QStringList Computers;
    // Which sessions a listing shows or a command acts on; empty: all, or
    // the targets given.
    TSessionSelection Selection;
    // A command only says what it would act on.
    bool bDryRun = false;
    const TViewDesign* View = nullptr;
    QString sSearch;
    TListFormat eFormat = TListFormat::Text;
    // A command: its action and its targets, in the order given.
    QString sAction;
    std::vector<TScriptTarget> Targets;
    bool bTitleGiven = false;
    QString sTitle;
    // Credentials; the password is never an argument.
    QString sUserName;
    QString sDomain;
    bool bPasswordStdin = false;
    // Not empty: the arguments are wrong, and this says how.
    QString sError;
};

// Whether Arguments (the program's first) ask for work without a window:
// any argument that begins with "--", or -h, -? or -v. Qt's own options of
// the window (-platform, -style, ...) have one dash.
bool WantsCommandLine(const QStringList& Arguments);

// What is wrong with Arguments (the program's first) for the window, or
// empty: only Qt's own options of a window (-platform, -style, ...) with
// their values may follow the program's name. Read before any application
// object exists, so that a wrong argument is told where no display is.
QString WindowArgumentsError(const QStringList& Arguments);

// Reads Arguments, the program's name first.
TCommandLine ParseCommandLine(const QStringList& Arguments);

// The text of --help, the program named sProgram.
QString HelpText(const QString& sProgram);
