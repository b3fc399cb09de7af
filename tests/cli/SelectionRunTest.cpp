// The command line's selection run in process against the simulated servers
// of the screen tests: a listing narrowed to the chosen sessions with their
// details in CSV, a dry run that names what it would log off and does
// nothing, and a log-off of the disconnected sessions only.
#include "CommandLineUnit.h"
#include "PluginExecuteUnit.h"
#include "ScriptRunUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

class SelectionRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(oProgram.isValid());
        ASSERT_TRUE(QDir().mkpath(oProgram.path() + "/Plugins/Actions"));
        ASSERT_TRUE(QFile::link(SIMULATED_VANTOR, oProgram.path() + "/Plugins/Actions/Vantor.so"));
        hSimulated = ::dlopen(SIMULATED_VANTOR, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(hSimulated);
        Reset = reinterpret_cast<decltype(Reset)>(::dlsym(hSimulated, "SimulatedVantorReset"));
        AddSession = reinterpret_cast<decltype(AddSession)>(
            ::dlsym(hSimulated, "SimulatedVantorAddSession"));
        Commands =
            reinterpret_cast<decltype(Commands)>(::dlsym(hSimulated, "SimulatedVantorCommands"));
        ASSERT_TRUE(Reset && AddSession && Commands);
        Reset(40, 0);
        // SIMA: alice's active ssh session 2, bob's xrdp desktop disconnected
        // for 9 hours, carol's ssh session disconnected for an hour. SIMB:
        // dave's desktop disconnected for a day.
        AddSession("SIMA", 7, "bob", "xrdp", "disconnected", "", 9 * 3600, -1, 2);
        AddSession("SIMA", 8, "carol", "ssh", "disconnected", "192.168.5.9", 3600, 600, 1);
        AddSession("SIMB", 9, "dave", "xrdp", "disconnected", "", 24 * 3600, -1, 1);
    }
    void TearDown() override
    {
        if (hSimulated)
            ::dlclose(hSimulated);
    }

    // Runs the arguments as the program would, without a window.
    int Run(std::initializer_list<const char*> Arguments)
    {
        QStringList args{QStringLiteral("larkspan")};
        for (const char* s : Arguments)
            args.append(QString::fromUtf8(s));
        const TCommandLine line = ParseCommandLine(args);
        EXPECT_EQ(line.sError, QString());
        TScriptRun run(line, TCredentials(), QStringLiteral("hello"));
        run.Executor().OverrideProgramFolder(oProgram.path());
        sOut.clear();
        sErr.clear();
        return run.Run([this](const QString& s) { sOut += s; },
                       [this](const QString& s) { sErr += s; });
    }
    QString CommandsOf(const char* sServer)
    {
        char text[256];
        Commands(sServer, text, sizeof text);
        return QString::fromUtf8(text);
    }

    QTemporaryDir oProgram;
    void* hSimulated = nullptr;
    void (*Reset)(unsigned, unsigned) = nullptr;
    void (*AddSession)(const char*, unsigned, const char*, const char*, const char*, const char*,
                       long, long, unsigned) = nullptr;
    size_t (*Commands)(const char*, char*, size_t) = nullptr;
    QString sOut;
    QString sErr;
};

} // namespace

TEST_F(SelectionRun, AListingShowsTheChosenSessionsWithTheirDetails)
{
    EXPECT_EQ(Run({"--list", "SIMA,SIMB", "--state", "disconnected", "--format", "csv"}), 0)
        << sErr.toStdString();
    const QStringList lines = sOut.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << sOut.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("COMPUTER,PROCESS_NAME,PROCESS_ID,SESSION_ID,USER_NAME,"
                                       "KIND,STATE,CLIENT,LOGON_TIME,IDLE,CPU,MEMORY"));
    // The simulated servers' clock began at 2027-01-15 08:00:00 UTC; the
    // sessions were made an hour before.
    const QStringList carol = lines[2].split(u',');
    ASSERT_EQ(carol.size(), 12) << lines[2].toStdString();
    EXPECT_EQ(carol.mid(0, 10),
              (QStringList{"SIMA", "app", carol[2], "8", "carol", "ssh", "disconnected",
                           "192.168.5.9", "2027-01-15T07:00:00Z", "600"}));
    EXPECT_FALSE(carol[10].isEmpty());
    EXPECT_GT(carol[11].toInt(), 1000) << "KiB";
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("SIMA,app,"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("SIMB,app,"))) << lines[3].toStdString();

    // The text listing shows the same sessions as the window does.
    EXPECT_EQ(Run({"--list", "SIMA", "--kind", "xrdp"}), 0);
    EXPECT_TRUE(sOut.startsWith(QStringLiteral("SIMA\n  bob - Session ID: 7, xrdp, disconnected "
                                               "9h 0m, logon ")))
        << sOut.toStdString();
    EXPECT_EQ(sOut.count(u'\n'), 2);
}

TEST_F(SelectionRun, ADryRunSaysWhatItWouldLogOffAndDoesNothing)
{
    EXPECT_EQ(Run({"--logoff", "SIMA,SIMB", "--state", "disconnected", "--disconnected-over", "8h",
                   "--dry-run"}),
              0)
        << sErr.toStdString();
    const QStringList lines = sOut.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << sOut.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("SIMA:7 bob - xrdp, disconnected 9h 0m, ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("SIMB:9 dave - xrdp, disconnected 1d 0h, ")))
        << lines[1].toStdString();
    EXPECT_TRUE(sErr.contains(QStringLiteral("SIMA - 1 of 3 sessions selected\n")))
        << sErr.toStdString();
    EXPECT_TRUE(sErr.contains(QStringLiteral("SIMB - 1 of 2 sessions selected\n")));
    EXPECT_TRUE(sErr.endsWith(QStringLiteral("Dry run - Logoff Session: 2 session(s) of 2 "
                                             "user(s) on 2 computer(s); nothing was done\n")))
        << sErr.toStdString();
    EXPECT_EQ(CommandsOf("SIMA"), QString());
    EXPECT_EQ(CommandsOf("SIMB"), QString());
}

TEST_F(SelectionRun, ALogOffReachesTheDisconnectedSessionsOnly)
{
    EXPECT_EQ(Run({"--logoff", "SIMA,SIMB", "--state", "disconnected"}), 0) << sErr.toStdString();
    EXPECT_EQ(CommandsOf("SIMA"), QStringLiteral("logoff 7\nlogoff 8\n"));
    EXPECT_EQ(CommandsOf("SIMB"), QStringLiteral("logoff 9\n"));
    EXPECT_TRUE(sErr.endsWith(QStringLiteral("Operation Complete\n"))) << sErr.toStdString();

    // What is left: alice's session alone.
    EXPECT_EQ(Run({"--list", "SIMA"}), 0);
    EXPECT_TRUE(sOut.startsWith(QStringLiteral("SIMA\n  alice - Session ID: 2, ssh, active")))
        << sOut.toStdString();
    EXPECT_EQ(sOut.count(u'\n'), 2) << sOut.toStdString();

    // Nothing left to choose: nothing is done, and that is no failure.
    EXPECT_EQ(Run({"--logoff", "SIMA", "--state", "disconnected"}), 0);
    EXPECT_EQ(CommandsOf("SIMA"), QStringLiteral("logoff 7\nlogoff 8\n"));
}
