// Commands on the session screen against simulated servers: they act only on
// the ticked entries the search shows, and Kill, Reset and Log Off first ask
// one question that names the operation and counts, unless the setting on
// the entries screen turns it off.
#include "CaptionEditUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "SettingsUnit.h"
#include "SimulatedVantorFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <algorithm>

namespace {

class CommandConfirmTest : public SimulatedVantorFixture {
protected:
    void SetUp() override
    {
        SimulatedVantorFixture::SetUp();
        // 120 processes a server: alice's session 2 and user1's session 3,
        // the processes past the 40th named job0 to job24.
        Reset(120, 0);
        StartSimulatedProgram();
    }
    void List(const QString& sNames)
    {
        Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")->SetText(sNames);
        QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"),
                          Qt::LeftButton);
        ASSERT_TRUE(WaitIdle());
    }
    TReportView* Report() const { return Child<TReportView>(ExecuteFrame, "ReportView"); }
    // Ticks the first shown entry titled sTitle, scrolled into view; its process id.
    QString TickTitled(const QString& sTitle)
    {
        const QStringList titles = ShownTitles(Report());
        const int i = int(titles.indexOf(sTitle));
        EXPECT_GE(i, 0) << sTitle.toStdString();
        if (i < 0)
            return QString();
        Report()->findChild<QScrollBar*>()->setValue(std::min(i, Report()->MaxPosition()));
        Tick(Report(), i);
        Report()->findChild<QScrollBar*>()->setValue(0);
        const int iPid = int(Report()->HeaderList().indexOf("PROCESS_ID"));
        return Report()->FilterList().ReverseItem(i)->ReportItem()->Value(iPid);
    }
    bool Listed(const QString& sPid) const
    {
        return ColumnValues(Report(), "PROCESS_ID").contains(sPid);
    }
    QPushButton* Execute() const { return Child<QPushButton>(ExecuteFrame, "OptionExecuteButton"); }
};

} // namespace

// Tick two processes, narrow the search so that one shows, Kill: only that
// one goes. A search that hides every tick leaves nothing to execute.
TEST_F(CommandConfirmTest, OnlyTheTicksTheSearchShowsAreActedOn)
{
    List(QStringLiteral("SIMA"));
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    const QString sShown = TickTitled(QStringLiteral("job1"));
    const QString sHidden = TickTitled(QStringLiteral("job2"));
    ASSERT_EQ(Report()->GetSelectedCount(), 2);

    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(QStringLiteral("job3"));
    EXPECT_FALSE(Execute()->isEnabled()) << "every tick is hidden";
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->SetText(QStringLiteral("job1"));
    ASSERT_TRUE(Execute()->isEnabled());

    QString sQuestion;
    AnswerNextQuestion(Qt::Key_Return, &sQuestion);
    QTest::mouseClick(Execute(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !Listed(sShown); }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(sQuestion, QStringLiteral("Kill 1 process of 1 user on 1 server?"));
    EXPECT_FALSE(Listed(sShown));
    EXPECT_TRUE(Listed(sHidden));
}

// The question counts sessions, users and servers; Escape runs nothing,
// Return runs it.
TEST_F(CommandConfirmTest, TheQuestionCountsAndEscapeCancels)
{
    List(QStringLiteral("SIMA, SIMB, SIMC"));
    // Sessions by server: ticking a server ticks its sessions.
    for (const char* sServer : {"SIMA", "SIMB", "SIMC"})
        TickTitled(QString::fromUtf8(sServer));
    ASSERT_EQ(Report()->GetSelectedCount(), 6);
    Child<QComboBox>(ExecuteFrame, "OptionComboBox")->setCurrentIndex(2); // Logoff Session
    const int iListings = Listings();

    QString sQuestion;
    AnswerNextQuestion(Qt::Key_Escape, &sQuestion);
    QTest::mouseClick(Execute(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !sQuestion.isEmpty(); }));
    ASSERT_TRUE(WaitFor([] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_EQ(sQuestion, QStringLiteral("Log off 6 sessions of 2 users on 3 servers?"));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(Listings(), iListings) << "nothing ran";
    EXPECT_EQ(ColumnValues(Report(), "SESSION_ID").size(), 3 * 120);
    // The window's keyboard (off screen nothing activates it again after the box).
    EXPECT_EQ(poForm->focusWidget(), Report());

    AnswerNextQuestion(Qt::Key_Return);
    QTest::mouseClick(Execute(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return Listings() - iListings == 3; }))
        << "each server lists once, after its run";
    ASSERT_TRUE(WaitIdle());
    QStringList log = ShownTitles(Child<TReportView>(ExecuteFrame, "LogReportView"));
    log.sort();
    EXPECT_EQ(log, (QStringList{"SIMA - Logoff Session: 2 done", "SIMB - Logoff Session: 2 done",
                                "SIMC - Logoff Session: 2 done"}));
}

// Turned off on the entries screen, the command runs at once; the setting
// stays for the next start.
TEST_F(CommandConfirmTest, TheSettingTurnsTheQuestionOff)
{
    QTest::mouseClick(Child<QPushButton>(poForm.get(), "ConfigurationButton"), Qt::LeftButton);
    QCheckBox* ask = Child<QCheckBox>(ConfigurationFrame, "ConfirmCheckBox");
    ASSERT_TRUE(ask->isChecked());
    ask->setChecked(false);
    QTest::mouseClick(Child<QPushButton>(ConfigurationFrame, "OKButton"), Qt::LeftButton);
    EXPECT_FALSE(LoadConfirmCommands());

    List(QStringLiteral("SIMA"));
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    const QString sPid = TickTitled(QStringLiteral("job1"));
    QTest::mouseClick(Execute(), Qt::LeftButton);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Listed(sPid));

    EndProgram();
    StartSimulatedProgram();
    EXPECT_FALSE(Child<QCheckBox>(ConfigurationFrame, "ConfirmCheckBox")->isChecked());
}
