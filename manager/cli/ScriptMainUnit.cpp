/*
 * Takes the program from its arguments to an exit status when no window is wanted, and checks
 * arguments and display for the window. RunCommandLine answers help and version at once; for a
 * listing or a command it reads the password first and the message second, both from standard
 * input, and hands them to a TScriptRun. Wrong arguments and unusable input leave through
 * UsageError with status 2; otherwise the status of the run is returned.
 */
#include "ScriptMainUnit.h"

#include "CommandLineUnit.h"
#include "ScriptInputUnit.h"
#include "ScriptRunUnit.h"
#include "SecretMemoryUnit.h"
#include "vantor/ActionPlugin.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {
constexpr int iUsageError = 2;

// A platform named outright, such as offscreen, may need no display, so CheckWindowStart then
// leaves out its test of the environment.
bool NamesPlatform(const QStringList& Arguments)
{
    return Arguments.contains(QStringLiteral("-platform"));
}

QString ProgramName(const QStringList& Arguments)
{
    return QFileInfo(Arguments.value(0, QStringLiteral("larkspan"))).fileName();
}

void Write(FILE* Stream, const QString& sText)
{
    // The text goes out as UTF-8 whatever the locale. Flushing each time keeps standard output and
    // standard error in order when both end in the same place.
    const QByteArray bytes = sText.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), Stream);
    std::fflush(Stream);
}

int UsageError(const QStringList& Arguments, const QString& sWhy)
{
    const QString sProgram = ProgramName(Arguments);
    // The arg call with two values fills both places in one pass, so a "%1" inside sWhy stays as
    // it is.
    Write(stderr, QStringLiteral("%1: %2\nTry '%1 --help' for more.\n").arg(sProgram, sWhy));
    return iUsageError;
}
} // namespace

bool WantsCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return WantsCommandLine(arguments);
}

int CheckWindowStart(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString sWrong = WindowArgumentsError(arguments);
    if (!sWrong.isEmpty())
        return UsageError(arguments, sWrong);
    // Without a display Qt would end the program with an abort and a core.
    if (!NamesPlatform(arguments) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return UsageError(arguments,
                          QStringLiteral("no display for the window (DISPLAY and WAYLAND_DISPLAY "
                                         "are not set); --list and the commands need none"));
    return 0;
}

int RunCommandLine(int& argc, char** argv)
{
    // QCoreApplication keeps a reference to argc, which is why RunCommandLine takes it by
    // reference: the caller's variable has to outlive app.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("larkspan"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSALINE_VERSION));
    const QStringList arguments = QCoreApplication::arguments();
    const TCommandLine line = ParseCommandLine(arguments);
    if (!line.sError.isEmpty())
        return UsageError(arguments, line.sError);
    switch (line.eMode) {
    case TScriptMode::Help:
        Write(stdout, HelpText(ProgramName(arguments)));
        return 0;
    case TScriptMode::Version:
        Write(stdout, QStringLiteral("%1 %2\n").arg(ProgramName(arguments),
                                                    QCoreApplication::applicationVersion()));
        return 0;
    case TScriptMode::Window:
        return UsageError(arguments, QStringLiteral("nothing to do"));
    case TScriptMode::List:
    case TScriptMode::Command:
        break;
    }

    TCredentials credentials;
    credentials.UserName = line.sUserName;
    credentials.Domain = line.sDomain;
    QString sWhy;
    if (line.bPasswordStdin && !ReadPasswordLine(STDIN_FILENO, credentials.Password, sWhy))
        return UsageError(arguments, sWhy);
    QString sMessage;
    // A dry run sends nothing, so it asks for no text.
    if (line.sAction == QLatin1String(VANTOR_ACTION_SEND_MESSAGE) && !line.bDryRun &&
        !ReadMessageText(STDIN_FILENO, sMessage, sWhy)) {
        // The password may already have been read, and this return does not reach the wipe further
        // down.
        WipeText(credentials.Password);
        return UsageError(arguments, sWhy);
    }
    TScriptRun run(line, credentials, sMessage);
    // Has to follow the constructor, which is given the password, and comes before Run so that
    // this variable does not hold it during the work.
    WipeText(credentials.Password);
    return run.Run([](const QString& s) { Write(stdout, s); },
                   [](const QString& s) { Write(stderr, s); });
}
