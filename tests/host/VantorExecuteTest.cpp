// The built Vantor.so through the executor against the local computer.
#include "HostTestSupport.h"
#include "PluginExecuteUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using testing::HasSubstr;
using testing::StartsWith;

namespace {
// A child process with a non-ASCII command name, which the listing must
// carry through UTF-8 unchanged. It lives until the pipe closes.
class NamedChild {
public:
    explicit NamedChild(const char* sName)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[1]);
            prctl(PR_SET_NAME, sName, 0, 0, 0);
            char c;
            while (read(fds[0], &c, 1) < 0) {
            }
            _exit(0);
        }
        close(fds[0]);
        iWriteEnd = fds[1];
    }
    ~NamedChild()
    {
        if (iWriteEnd >= 0)
            close(iWriteEnd);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
    // True once the child carries its new name.
    bool Named(const char* sName) const
    {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == QByteArray(sName);
    }
    pid_t pid = -1;

private:
    int iWriteEnd = -1;
};

// One LIST of the local computer; the answers in the order they came.
QStringList ListLocalHost(TPluginExecute& execute)
{
    QStringList data;
    int iAllComplete = 0;
    execute.OnData = [&](TPluginExecute*, const QString& Action, const QString& Computer,
                         const QString& Data) {
        EXPECT_EQ(Action, "LIST");
        EXPECT_EQ(Computer, "LocalHost");
        data.append(Data);
    };
    execute.OnAllComplete = [&](TPluginExecute*, const QString&) { ++iAllComplete; };
    execute.AddRequest(" LocalHost ", "", "", "");
    execute.Start("LIST");
    EXPECT_TRUE(SpinUntil([&] { return iAllComplete == 1; }, 30000));
    EXPECT_TRUE(WaitForAllWorkers());
    execute.OnData = nullptr;
    execute.OnAllComplete = nullptr;
    return data;
}

TEST(VantorExecuteTest, LocalListingArrivesDecodedFromUtf8)
{
    const char* sChildName = "hosttëst✓";
    NamedChild child(sChildName);
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(SpinUntil([&] { return child.Named(sChildName); }));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QDir().mkpath(folder.path() + "/Plugins/Actions");
    ASSERT_TRUE(QFile::link(VANTOR_PLUGIN, folder.path() + "/Plugins/Actions/Vantor.so"));

    TPluginExecute execute;
    execute.OverrideProgramFolder(folder.path());
    const QStringList data = ListLocalHost(execute);

    ASSERT_EQ(data.size(), 1);
    const std::string sListing = Utf8(data.first());
    EXPECT_THAT(sListing,
                StartsWith("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n"));
    // Other tests may run processes named "ERROR:..."; only a failure text
    // straight after the header means the listing failed.
    EXPECT_THAT(sListing, testing::Not(HasSubstr("USER_NAME\r\nERROR:")));
    EXPECT_THAT(sListing, HasSubstr("\r\nLocalHost," + std::string(sChildName) + "," +
                                    std::to_string(child.pid) + ","));
}

// The tests are built beside Plugins/Actions/Vantor.so, as the program is.
TEST(VantorExecuteTest, PluginIsFoundBelowTheProgramFolder)
{
    TPluginExecute execute;
    const QStringList data = ListLocalHost(execute);
    ASSERT_EQ(data.size(), 1);
    EXPECT_THAT(Utf8(data.first()),
                StartsWith("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n"));
}
}
