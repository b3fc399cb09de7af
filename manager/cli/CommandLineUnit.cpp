/*
 * Turns the program's arguments into a TCommandLine for work without a window, and checks the
 * arguments of a start with a window. Qt's parser splits the options; ParseCommandLine then
 * settles on one kind of work, reads the selection options, and hands over to ReadList or
 * ReadCommand. The order matters, because ReadCommand decides by the selection already read
 * whether its values are computers or single targets. Wrong input ends in sError, in words for the
 * user, and a refused line carries nothing else that was read. The table of commands drives the
 * options, the reading and the errors alike.
 */
#include "CommandLineUnit.h"

#include "HostTextUnit.h"
#include "session/SessionTargetUnit.h"
#include "session/SessionViewTable.h"
#include "session/SplitToListUnit.h"
#include "vantor/ActionPlugin.h"

#include <QCommandLineParser>

namespace {
// The commands: one option each, its action and what its targets' ids are.
struct TCommandOption {
    const char* sOption;
    const char* sAction;
    // Says which kind of id the number after the colon is; it is copied into each target, so a
    // process id and a session id stay distinguishable later.
    const char* sColumn;
    // Shown as it stands in the help and in capitals in an error: "computer:pid" becomes
    // COMPUTER:PID.
    const char* sValueName;
    const char* sHelp;
};

// A new row gets its option, help and reading without further code. Two rules lie outside the
// table: ParseCommandLine refuses "kill" together with a selection, and allows --title only for
// the send-message action.
const TCommandOption Commands[] = {
    {"kill", VANTOR_ACTION_KILL_PROCESS, VANTOR_COLUMN_PROCESS_ID, "computer:pid",
     "Kill the process PID on COMPUTER."},
    {"message", VANTOR_ACTION_SEND_MESSAGE, VANTOR_COLUMN_SESSION_ID, "computer:session",
     "Send the text on standard input to the session."},
    {"reset", VANTOR_ACTION_DISCONNECT_SESSION, VANTOR_COLUMN_SESSION_ID, "computer:session",
     "Disconnect (hang up) the session."},
    {"logoff", VANTOR_ACTION_LOGOFF_SESSION, VANTOR_COLUMN_SESSION_ID, "computer:session",
     "Log the session off."},
};

const char* const sDescription =
    "Lists every session and process of terminal servers and acts on them.\n"
    "Without options Larkspan opens its window; with --list or a command it\n"
    "works without a window, for scripts.";

// The longest id a target may carry: ids are 32-bit numbers.
constexpr qsizetype iMaxIdDigits = 10;

QString Text(const char* s) { return QString::fromUtf8(s); }

// The options, in the order --help shows them.
struct TParser {
    // Must stay the first member: the initialisers of oHelp and oVersion below already call it,
    // and members are built in the order they are declared.
    QCommandLineParser oParser;
    QCommandLineOption oHelp = oParser.addHelpOption();
    QCommandLineOption oVersion = oParser.addVersionOption();
    QCommandLineOption oList{QStringLiteral("list"),
                             QStringLiteral("List the sessions and processes of the computers "
                                            "(comma-separated; LocalHost is this computer)."),
                             QStringLiteral("computers")};
    QCommandLineOption oView{QStringLiteral("view"),
                             QStringLiteral("The view of the listing, by its name or alias "
                                            "(below); sessions-by-server unless given."),
                             QStringLiteral("name")};
    QCommandLineOption oSearch{QStringLiteral("search"),
                               QStringLiteral("Show only the entries whose searched columns hold "
                                              "the text, as the search box does (* and ? match "
                                              "any text and any character)."),
                               QStringLiteral("text")};
    // The last argument is the default value, so value() gives "text" when the option is absent,
    // while isSet() still says no. The check that --format goes with --list depends on that
    // difference.
    QCommandLineOption oFormat{QStringLiteral("format"),
                               QStringLiteral("How the listing is written: text (indented, as "
                                              "the view shows it) or csv."),
                               QStringLiteral("text|csv"), QStringLiteral("text")};
    QCommandLineOption oState{QStringLiteral("state"),
                              QStringLiteral("Select the sessions in this state: active, "
                                             "disconnected or closing. May be given more than "
                                             "once (any of them)."),
                              QStringLiteral("word")};
    QCommandLineOption oKind{QStringLiteral("kind"),
                             QStringLiteral("Select the sessions of this kind: ssh, xrdp, X2Go, "
                                            "console or other. May be given more than once."),
                             QStringLiteral("word")};
    QCommandLineOption oIdleOver{QStringLiteral("idle-over"),
                                 QStringLiteral("Select the sessions idle for longer than the "
                                                "duration: 90s, 30m, 8h, 2d, 1h30m."),
                                 QStringLiteral("duration")};
    QCommandLineOption oDisconnectedOver{
        QStringLiteral("disconnected-over"),
        QStringLiteral("Select the sessions disconnected for longer than the duration."),
        QStringLiteral("duration")};
    QCommandLineOption oSessionUser{QStringLiteral("session-user"),
                                    QStringLiteral("Select the sessions of this user. May be "
                                                   "given more than once."),
                                    QStringLiteral("name")};
    // Runs parallel to Commands: oCommands[i] is the option of Commands[i]. ParseCommandLine uses
    // one index for both, so neither may be reordered or filtered alone.
    std::vector<QCommandLineOption> oCommands;
    QCommandLineOption oDryRun{QStringLiteral("dry-run"),
                               QStringLiteral("Write what the command would act on, and act on "
                                              "nothing.")};
    QCommandLineOption oTitle{QStringLiteral("title"),
                              QStringLiteral("The title of --message (\"Message Sent\" and the "
                                             "time unless given)."),
                              QStringLiteral("text")};
    QCommandLineOption oUser{QStringLiteral("user"),
                             QStringLiteral("Log on to the computers as this user."),
                             QStringLiteral("name")};
    QCommandLineOption oDomain{QStringLiteral("domain"),
                               QStringLiteral("The domain of --user (DOMAIN\\user)."),
                               QStringLiteral("name")};
    QCommandLineOption oPasswordStdin{
        QStringLiteral("password-stdin"),
        QStringLiteral("Read the password from the first line of standard input (asked "
                       "for without echo on a terminal). It is never an argument.")};

    TParser()
    {
        // The help lists options in the order they are added, and --help and --version were
        // already added by the member initialisers.
        oParser.setApplicationDescription(Text(sDescription));
        oParser.addOption(oList);
        oParser.addOption(oView);
        oParser.addOption(oSearch);
        oParser.addOption(oFormat);
        for (const QCommandLineOption* o :
             {&oState, &oKind, &oIdleOver, &oDisconnectedOver, &oSessionUser})
            oParser.addOption(*o);
        for (const TCommandOption& c : Commands) {
            oCommands.emplace_back(Text(c.sOption), Text(c.sHelp), Text(c.sValueName));
            // The parser keeps its own copy of the option and finds it again by name, so it does
            // not matter that the vector moves its elements as it grows.
            oParser.addOption(oCommands.back());
        }
        oParser.addOption(oTitle);
        oParser.addOption(oDryRun);
        oParser.addOption(oUser);
        oParser.addOption(oDomain);
        oParser.addOption(oPasswordStdin);
    }
};

bool IsPasswordArgument(const QString& sArgument)
{
    // The equals sign in the second test is what lets --password-stdin through; a bare prefix test
    // for "--password" would refuse that too.
    return sArgument == QLatin1String("--password") ||
           sArgument.startsWith(QLatin1String("--password="));
}

bool AllDigits(const QString& sText)
{
    // Compares with 0 to 9 directly, since Unicode has other digits that QChar::isDigit() would
    // accept. A sign or a blank inside fails as well.
    for (QChar c : sText)
        if (c < u'0' || c > u'9')
            return false;
    // The loop passes an empty text, so "SRV1:" with no id is caught here.
    return !sText.isEmpty();
}

// COMPUTER:ID, split at the last colon: a computer may be ssh://host:port.
bool ReadTarget(const QString& sValue, const TCommandOption& Command, TScriptTarget& Target)
{
    const qsizetype iColon = sValue.lastIndexOf(u':');
    if (iColon < 0)
        return false;
    Target.sComputer = TrimBlanks(sValue.left(iColon));
    Target.sId = TrimBlanks(sValue.mid(iColon + 1));
    Target.sColumn = Text(Command.sColumn);
    // The largest 32-bit number, 4294967295, has ten digits, so an id of eleven is refused,
    // leading zeros included. Target may be partly filled when this is false; the caller drops it
    // then.
    return !Target.sComputer.isEmpty() && AllDigits(Target.sId) &&
           Target.sId.size() <= iMaxIdDigits;
}

// Qt's own options of a window, which QApplication takes before anything
// else reads the arguments (the X11 ones too, which Qt reads on X11): a
// value as the next argument, glued by "=", or none.
enum class TWindowValue { Next, NextOrGlued, Glued, None };

struct TWindowOption {
    // Written without its dash. The lookup strips exactly one, so a name typed with two dashes is
    // not found here.
    const char* sName;
    TWindowValue eValue;
};

// The "title" here is the window's -title with one dash and has nothing to do with --title, which
// belongs to --message.
const TWindowOption WindowOptions[] = {
    {"platform", TWindowValue::Next},
    {"platformpluginpath", TWindowValue::Next},
    {"platformtheme", TWindowValue::Next},
    {"plugin", TWindowValue::Next},
    {"qwindowgeometry", TWindowValue::Next},
    {"qwindowicon", TWindowValue::Next},
    {"qwindowtitle", TWindowValue::Next},
    {"session", TWindowValue::Next},
    {"display", TWindowValue::Next},
    {"geometry", TWindowValue::Next},
    {"title", TWindowValue::Next},
    {"icon", TWindowValue::Next},
    {"name", TWindowValue::Next},
    {"visual", TWindowValue::Next},
    {"style", TWindowValue::NextOrGlued},
    {"stylesheet", TWindowValue::NextOrGlued},
    {"qmljsdebugger", TWindowValue::Glued},
    {"reverse", TWindowValue::None},
    {"widgetcount", TWindowValue::None},
    {"nograb", TWindowValue::None},
    {"dograb", TWindowValue::None},
    {"sync", TWindowValue::None},
};

const TWindowOption* FindWindowOption(const QString& sName)
{
    for (const TWindowOption& o : WindowOptions)
        if (sName == QLatin1String(o.sName))
            return &o;
    return nullptr;
}

TCommandLine Refuse(const QString& sWhy)
{
    // Starts from a fresh line, so targets, computers or a mode read before the error cannot reach
    // the caller beside it.
    TCommandLine line;
    line.sError = sWhy;
    return line;
}

// Comma-separated computer names, each once; false with the reason in line.
bool ReadComputers(const QStringList& Values, const QString& sOption, TCommandLine& line)
{
    // One target gathers the names of every occurrence of the option: "--list A,B --list C" gives
    // A, B and C.
    TSessionTarget target;
    for (const QString& sValue : Values) {
        QStringList pieces;
        SplitToList(sValue, u',', pieces);
        // A null QString equals an empty one, so contains() finds any empty piece. One such piece
        // refuses the whole value instead of being skipped.
        if (pieces.isEmpty() || pieces.contains(QString())) {
            line.sError = QStringLiteral("%1 holds an empty computer name "
                                         "(LocalHost names this computer)")
                              .arg(sOption);
            return false;
        }
        for (const QString& sName : pieces)
            target.AddComputer(sName);
    }
    // Reached only when every value was good; after a failure line.Computers is as it was.
    line.Computers = target.Computers;
    return true;
}

// The selection options; the first that is wrong, in words.
QString ReadSelection(TParser& p, TSessionSelection& Selection)
{
    using TAdd = QString (*)(TSessionSelection&, const QString&);
    // Each option is paired with the function that takes its value into the selection. That
    // function returns an empty text for success and otherwise the reason, which is shown after
    // the option's name.
    const struct {
        const QCommandLineOption* poOption;
        TAdd fAdd;
        bool bOnce;
    } options[] = {
        {&p.oState, AddState, false},      {&p.oKind, AddKind, false},
        {&p.oIdleOver, SetIdleOver, true}, {&p.oDisconnectedOver, SetDisconnectedOver, true},
        {&p.oSessionUser, AddUser, false},
    };
    for (const auto& o : options) {
        const QString sOption = QStringLiteral("--") + o.poOption->names().constFirst();
        const QStringList values = p.oParser.values(*o.poOption);
        // A duration is a single limit, so two --idle-over are refused before either is read.
        // States, kinds and users may be repeated and are added one by one.
        if (o.bOnce && values.size() > 1)
            return QStringLiteral("%1 is given once").arg(sOption);
        for (const QString& sValue : values) {
            const QString sWhy = o.fAdd(Selection, sValue);
            if (!sWhy.isEmpty())
                return sOption + QStringLiteral(": ") + sWhy;
        }
    }
    return QString();
}

// The first selection option given, as typed; empty when none is.
QString FirstSelectionOption(TParser& p)
{
    // Follows the order of this list, not that of the command line: "--kind ssh --state active"
    // yields --state.
    for (const QCommandLineOption* o :
         {&p.oState, &p.oKind, &p.oIdleOver, &p.oDisconnectedOver, &p.oSessionUser})
        if (p.oParser.isSet(*o))
            return QStringLiteral("--") + o->names().constFirst();
    return QString();
}

void ReadList(TParser& p, TCommandLine& line)
{
    // Set before anything can fail, because ParseCommandLine later tells by the mode whether
    // --view, --search and --format are in place.
    line.eMode = TScriptMode::List;
    if (!ReadComputers(p.oParser.values(p.oList), QStringLiteral("--list"), line))
        return;
    const QString sView = p.oParser.value(p.oView);
    // Without --view the first row of the table is used. The help of --view promises
    // sessions-by-server as the default, so the two must agree.
    line.View = sView.isEmpty() ? &ViewTable()[0] : FindView(sView);
    if (!line.View)
        line.sError = QStringLiteral("no view is called '%1' (--help lists them)").arg(sView);
    line.sSearch = p.oParser.value(p.oSearch);
    // Lower case makes "CSV" work too. For "text" nothing is assigned and eFormat keeps its
    // initial value. If both view and format are wrong, the format's message replaces the view's.
    const QString sFormat = p.oParser.value(p.oFormat).toLower();
    if (sFormat == QLatin1String("csv"))
        line.eFormat = TListFormat::Csv;
    else if (sFormat != QLatin1String("text"))
        line.sError = QStringLiteral("--format is text or csv, not '%1'").arg(sFormat);
}

void ReadCommand(TParser& p, const TCommandOption& Command, const QCommandLineOption& Option,
                 TCommandLine& line)
{
    line.eMode = TScriptMode::Command;
    line.sAction = Text(Command.sAction);
    // With a selection the command names computers; the sessions are chosen there.
    if (!line.Selection.IsEmpty()) {
        // The result can be ignored: a failure leaves its reason in line.sError, which
        // ParseCommandLine checks after this call.
        ReadComputers(p.oParser.values(Option), QStringLiteral("--") + Text(Command.sOption), line);
        // Needed in this branch too, because of the early return: otherwise --title would be lost
        // for a message to selected sessions, and a misplaced --title would go unnoticed.
        line.bTitleGiven = p.oParser.isSet(p.oTitle);
        line.sTitle = p.oParser.value(p.oTitle);
        return;
    }
    // The option may be repeated, and each occurrence is one target: "--kill A:10 --kill B:20"
    // gives two. The first bad value ends the reading, and the targets before it are dropped with
    // the refusal.
    for (const QString& sValue : p.oParser.values(Option)) {
        TScriptTarget target;
        if (!ReadTarget(sValue, Command, target)) {
            line.sError =
                QStringLiteral("--%1 wants %2, not '%3'")
                    .arg(Text(Command.sOption), Text(Command.sValueName).toUpper(), sValue);
            return;
        }
        line.Targets.push_back(target);
    }
    // Kept apart from the text, so that an empty title given on purpose differs from no title.
    line.bTitleGiven = p.oParser.isSet(p.oTitle);
    line.sTitle = p.oParser.value(p.oTitle);
}
} // namespace

bool WantsCommandLine(const QStringList& Arguments)
{
    // Starts at 1 because the first argument is the program's own name. A window option has one
    // dash, so two dashes, or one of the short forms for help and version, mean work without a
    // window.
    for (qsizetype i = 1; i < Arguments.size(); ++i) {
        const QString& s = Arguments[i];
        if (s.startsWith(QLatin1String("--")) || s == QLatin1String("-h") ||
            s == QLatin1String("-?") || s == QLatin1String("-v"))
            return true;
    }
    return false;
}

QString WindowArgumentsError(const QStringList& Arguments)
{
    for (qsizetype i = 1; i < Arguments.size(); ++i) {
        const QString& s = Arguments[i];
        // A lone "-" counts as a plain argument, as does an empty one; neither can name an option.
        if (!s.startsWith(u'-') || s.size() < 2)
            return QStringLiteral("unexpected argument '%1'").arg(s);
        const qsizetype iEquals = s.indexOf(u'=');
        const bool bGlued = iEquals >= 0;
        // In "-style=fusion" the equals sign is at 6, so five characters from 1 give "style".
        // Without one, the length -1 takes everything after the dash.
        const TWindowOption* o = FindWindowOption(s.mid(1, bGlued ? iEquals - 1 : -1));
        if (o == nullptr)
            return QStringLiteral("unknown option '%1'").arg(s);
        switch (o->eValue) {
        case TWindowValue::Next:
        case TWindowValue::None:
            if (bGlued)
                return QStringLiteral("unknown option '%1'").arg(s);
            // The increment also steps over the value, so it is not examined as an option in the
            // next round, even if it begins with a dash. At the end of the list there is no value
            // to step over, and s still names the option for the message.
            if (o->eValue == TWindowValue::Next && ++i >= Arguments.size())
                return QStringLiteral("missing value after '%1'").arg(s);
            break;
        case TWindowValue::NextOrGlued:
            // A glued value is part of this argument, so the index moves only for the separate
            // form: "-style fusion" takes two arguments, "-style=fusion" one.
            if (!bGlued && ++i >= Arguments.size())
                return QStringLiteral("missing value after '%1'").arg(s);
            break;
        case TWindowValue::Glued:
            if (!bGlued)
                return QStringLiteral("'%1' wants its value after '='").arg(s);
            break;
        }
    }
    return QString();
}

TCommandLine ParseCommandLine(const QStringList& Arguments)
{
    // Comes before the parser, which does not know --password and would only call it unknown; this
    // way the user learns why and what to use instead.
    for (const QString& s : Arguments)
        if (IsPasswordArgument(s))
            return Refuse(QStringLiteral("a password is never taken as an argument, where every "
                                         "user of this computer can read it: use "
                                         "--password-stdin"));
    TParser p;
    // parse() only reports errors, whereas process() would print them and end the program itself.
    if (!p.oParser.parse(Arguments))
        return Refuse(p.oParser.errorText());
    TCommandLine line;
    // Help and version win over the checks below, so "--help extra" still shows the help. Qt adds
    // --help-all along with --help, but oHelp does not cover it, hence the test by name.
    if (p.oParser.isSet(p.oHelp) || p.oParser.isSet(QStringLiteral("help-all"))) {
        line.eMode = TScriptMode::Help;
        return line;
    }
    if (p.oParser.isSet(p.oVersion)) {
        line.eMode = TScriptMode::Version;
        return line;
    }
    if (!p.oParser.positionalArguments().isEmpty())
        return Refuse(
            QStringLiteral("unexpected argument '%1'").arg(p.oParser.positionalArguments()[0]));

    // One kind of work per call.
    QStringList kinds;
    if (p.oParser.isSet(p.oList))
        kinds.append(QStringLiteral("--list"));
    // A command given several times counts once here, since isSet() only tells whether it occurs.
    // "--kill A:1 --reset B:2" puts two names into kinds and is refused with both.
    for (size_t i = 0; i < std::size(Commands); ++i)
        if (p.oParser.isSet(p.oCommands[i]))
            kinds.append(QStringLiteral("--") + Text(Commands[i].sOption));
    if (kinds.isEmpty())
        return Refuse(QStringLiteral("nothing to do: give --list or a command"));
    if (kinds.size() > 1)
        return Refuse(QStringLiteral("one kind of work per call, not %1").arg(kinds.join(u' ')));

    // Must come before ReadCommand, which takes "SRV1,SRV2" as computers only when the selection
    // is not empty.
    const QString sSelectionWhy = ReadSelection(p, line.Selection);
    if (!sSelectionWhy.isEmpty())
        return Refuse(sSelectionWhy);
    // A selection chooses sessions, while --kill needs a process id, which no selection can
    // supply.
    if (!line.Selection.IsEmpty() && p.oParser.isSet(QStringLiteral("kill")))
        return Refuse(QStringLiteral("%1 selects sessions: it goes with --list, --message, "
                                     "--reset or --logoff, not --kill")
                          .arg(FirstSelectionOption(p)));
    if (p.oParser.isSet(p.oDryRun) && p.oParser.isSet(p.oList))
        return Refuse(QStringLiteral("--dry-run goes with a command; --list acts on nothing"));
    line.bDryRun = p.oParser.isSet(p.oDryRun);

    if (p.oParser.isSet(p.oList)) {
        ReadList(p, line);
    } else {
        // Exactly one command is set at this point, because kinds held a single entry and it was
        // not --list; ReadCommand therefore runs once.
        for (size_t i = 0; i < std::size(Commands); ++i)
            if (p.oParser.isSet(p.oCommands[i]))
                ReadCommand(p, Commands[i], p.oCommands[i], line);
    }
    // ReadList and ReadCommand leave their reason in a half-filled line; going through Refuse
    // leaves only the reason.
    if (!line.sError.isEmpty())
        return Refuse(line.sError);

    // Options that belong to another kind of work.
    for (const QCommandLineOption* o : {&p.oView, &p.oSearch, &p.oFormat})
        if (line.eMode != TScriptMode::List && p.oParser.isSet(*o))
            return Refuse(QStringLiteral("--%1 goes with --list").arg(o->names().constFirst()));
    // Tested by action rather than by option name, after ReadCommand has set both fields; with
    // --list the action was never set, so --title is refused there as well.
    if (line.bTitleGiven && line.sAction != QLatin1String(VANTOR_ACTION_SEND_MESSAGE))
        return Refuse(QStringLiteral("--title goes with --message"));

    // value() is empty for an option not given, and gives the last value for one that was
    // repeated.
    line.sUserName = p.oParser.value(p.oUser);
    line.sDomain = p.oParser.value(p.oDomain);
    // Only the wish is recorded; nothing is read from standard input while parsing.
    line.bPasswordStdin = p.oParser.isSet(p.oPasswordStdin);
    return line;
}

QString HelpText(const QString& sProgram)
{
    // Nothing has to be parsed for the help, as the constructor alone declares every option.
    TParser p;
    QString sHelp = p.oParser.helpText();
    // The usage line names the program as it was called.
    const qsizetype iEnd = sHelp.indexOf(u'\n');
    // Replaces the text before the first line break and keeps the break, so the description still
    // starts on its own line.
    sHelp.replace(0, iEnd, QStringLiteral("Usage: %1 [options]").arg(sProgram));
    sHelp += QStringLiteral("\nViews (--view takes the name or the alias, letter case aside):\n");
    // The negative width pads the alias on the right to 21 characters. With two blanks on either
    // side, the names start after 2 + 21 + 2 = 25 characters and line up, as long as no alias is
    // longer.
    for (const TViewDesign& view : ViewTable())
        sHelp += QStringLiteral("  %1  %2\n").arg(Text(view.sAlias), -21).arg(Text(view.sName));
    sHelp +=
        QStringLiteral(
            "\nSelecting sessions: --state, --kind, --idle-over, --disconnected-over and\n"
            "--session-user choose the sessions a listing shows; every option given must hold.\n"
            "With them, --message, --reset and --logoff take computers (comma-separated)\n"
            "instead of COMPUTER:SESSION and act on the sessions chosen there, for example\n"
            "  %1 --logoff SRV1,SRV2 --state disconnected --disconnected-over 8h --dry-run\n"
            "A session whose idle or disconnected time is unknown is not chosen by it, and\n"
            "the system session never is.\n"
            "\nCSV columns: COMPUTER, PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME, KIND,\n"
            "STATE, CLIENT, LOGON_TIME (UTC, ISO 8601), IDLE (seconds), CPU (percent of one\n"
            "processor since the process started) and MEMORY (resident KiB); of the session\n"
            "in the session views, of the process in the process views. The process views\n"
            "add OWNER, the account the process runs as where that is not the session's\n"
            "user (empty otherwise); their search finds process ids and owners too.\n")
            .arg(sProgram);
    // Appended without arg(), since this part names no program. The exit status is only described
    // here: ParseCommandLine reports a wrong command line through sError, and turning that into 2
    // is left to the caller.
    sHelp += QStringLiteral(
        "\nEach computer's status line goes to standard error; the listing to standard output.\n"
        "With --password-stdin the first line of standard input is the password and the\n"
        "rest the text of --message.\n"
        "\nExit status:\n"
        "  0  every computer answered (every command succeeded)\n"
        "  1  some computer failed or gave no answer\n"
        "  2  the command line is wrong\n");
    return sHelp;
}
