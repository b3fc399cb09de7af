#include "ScreensFixture.h"

#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "PluginComputerBrowserThreadUnit.h"
#include "PluginExecuteThreadUnit.h"
#include "ProgramFolderUnit.h"
#include "SendMessageFrameUnit.h"
#include "SettingsLocation.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <memory>

void ScreensFixture::SetUp()
{
    ASSERT_TRUE(oSettingsDir.isValid());
    SetSettingsLocation(TSettingsLocation::InFolder(oSettingsDir.path().toStdString()));
    // The shipped browsers would list what this machine's ssh files name;
    // the screens are tested against the manual entries alone.
    ASSERT_TRUE(oBrowserDir.isValid());
    SetComputerBrowserPluginFolder(oBrowserDir.path());
}

void ScreensFixture::TearDown()
{
    EndProgram();
    // Workers outlive the window they ran for; let them free themselves and
    // unload their plug-ins before the next test or the end of the process.
    EXPECT_TRUE(WaitFor([] {
        return TPluginExecuteThread::LiveCount() == 0 &&
               TPluginComputerBrowserThread::LiveCount() == 0;
    }));
    ResetSettingsLocation();
    SetComputerBrowserPluginFolder(QString());
}

void ScreensFixture::MakeProgram()
{
    poForm = std::make_unique<TMainForm>();
    ComputerFrame = Child<TComputerFrame>(poForm.get(), "ComputerFrame");
    ComputerSelectionFrame = Child<TComputerSelectionFrame>(poForm.get(), "ComputerSelectionFrame");
    ConfigurationFrame = Child<TConfigurationFrame>(poForm.get(), "ConfigurationFrame");
    ExecuteFrame = Child<TExecuteFrame>(poForm.get(), "ExecuteFrame");
    SendMessageFrame = Child<TSendMessageFrame>(poForm.get(), "SendMessageFrame");
}

void ScreensFixture::StartProgram()
{
    MakeProgram();
    poForm->show();
    // Focus moves are part of what is tested: the window must be the active one.
    poForm->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(poForm.get()));
}

void ScreensFixture::EndProgram()
{
    ComputerFrame = nullptr;
    ComputerSelectionFrame = nullptr;
    ConfigurationFrame = nullptr;
    ExecuteFrame = nullptr;
    SendMessageFrame = nullptr;
    poForm.reset();
}

bool ScreensFixture::WaitFor(const std::function<bool()>& Condition, int iMilliseconds)
{
    return QTest::qWaitFor(Condition, iMilliseconds);
}

QStringList ScreensFixture::ShownTitles(TReportView* poReport)
{
    QStringList titles;
    const TReverseList& shown = poReport->FilterList();
    for (int i = 0; i < shown.size(); ++i) {
        const TDisplayItem* e = shown.ReverseItem(i);
        titles.append(
            poReport->ExpandTemplate(e->DesignItem()->Title(), e->Target(), e->ReportItem()));
    }
    return titles;
}

QStringList ScreensFixture::ShownDescriptions(TReportView* poReport)
{
    QStringList texts;
    const TReverseList& shown = poReport->FilterList();
    for (int i = 0; i < shown.size(); ++i) {
        const TDisplayItem* e = shown.ReverseItem(i);
        texts.append(
            poReport->ExpandTemplate(e->DesignItem()->Description(), e->Target(), e->ReportItem()));
    }
    return texts;
}

QStringList ScreensFixture::ColumnValues(TReportView* poReport, const QString& sColumn)
{
    const int iColumn = int(poReport->HeaderList().indexOf(sColumn));
    QStringList values;
    for (int i = 0; i < poReport->DataCount(); ++i)
        values.append(poReport->DataItem(i)->Value(iColumn));
    return values;
}

void ScreensFixture::AnswerNextQuestion(Qt::Key eKey, QString* psQuestion)
{
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [eKey, psQuestion, poll, tries] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // None within 20 s: it never came, and no later one is answered.
            if (++*tries < 2000)
                QTimer::singleShot(10, *poll);
            else
                *poll = nullptr;
            return;
        }
        if (psQuestion)
            *psQuestion = box->text();
        QTest::keyClick(box, eKey);
        *poll = nullptr; // the last copy goes with this call
    };
    QTimer::singleShot(0, *poll);
}

void ScreensFixture::Tick(TReportView* poReport, int iPosition)
{
    // Lay the entries out by painting, then press on the check box of the entry.
    poReport->repaint();
    poReport->grab();
    const TDisplayItem* e = poReport->FilterList().ReverseItem(iPosition);
    const TRect box = e->SelectRect();
    ASSERT_FALSE(box.IsEmpty()) << "the entry was not laid out";
    QTest::mouseClick(poReport, Qt::LeftButton, Qt::NoModifier,
                      QPoint((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2));
}
