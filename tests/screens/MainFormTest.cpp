// The main window: start-up order and state, screen moves, the banner rule,
// the web link and the program's end.
#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "ScreensFixture.h"
#include "SendMessageFrameUnit.h"
#include "SettingsUnit.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace {
// Adds nothing to ScreensFixture and only gives the window tests a suite name of their own.
// Settings are saved before StartProgram, because the form reads them as it starts. The banner
// threshold test needs no form and so uses plain TEST.
class MainFormTest : public ScreensFixture {};

// Records the addresses the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot of a Q_OBJECT class, as QDesktopServices calls its handler by the method's
    // name. A Q_OBJECT class in a .cpp file is also why the .moc file is included at the end.
    void open(const QUrl& url) { urls.append(url); }
};

// Gives the screens not hidden within the form, in the fixed order of the list below. Comparing
// the result with a list of one therefore checks both that this screen is shown and that the other
// four are not.
QList<QWidget*> VisibleScreens(TMainForm* form)
{
    QList<QWidget*> shown;
    for (QWidget* w :
         {static_cast<QWidget*>(Child<TComputerFrame>(form, "ComputerFrame")),
          static_cast<QWidget*>(Child<TComputerSelectionFrame>(form, "ComputerSelectionFrame")),
          static_cast<QWidget*>(Child<TConfigurationFrame>(form, "ConfigurationFrame")),
          static_cast<QWidget*>(Child<TExecuteFrame>(form, "ExecuteFrame")),
          static_cast<QWidget*>(Child<TSendMessageFrame>(form, "SendMessageFrame"))})
        if (w->isVisibleTo(form))
            shown.append(w);
    return shown;
}
} // namespace

TEST_F(MainFormTest, StartsWithEveryScreenAndTheStartScreenCurrent)
{
    // Saved before the start, since the configuration and browsing screens are filled from this
    // list while the program starts.
    SaveComputerList({QStringLiteral("SRV1"), QStringLiteral("SRV2")});
    StartProgram();

    EXPECT_EQ(poForm->windowTitle(), QStringLiteral("Corvanta Tessaline"));
    EXPECT_EQ(poForm->width(), 451);
    // The offscreen screen is 800 pixels high: no banner, 85 pixels less.
    EXPECT_EQ(poForm->height(), 576 - 85);
    EXPECT_FALSE(Child<QLabel>(poForm.get(), "TitleImage")->isVisibleTo(poForm.get()));

    // All five screens live in the screen area.
    for (QWidget* screen :
         {static_cast<QWidget*>(ComputerFrame), static_cast<QWidget*>(ComputerSelectionFrame),
          static_cast<QWidget*>(ConfigurationFrame), static_cast<QWidget*>(ExecuteFrame),
          static_cast<QWidget*>(SendMessageFrame)}) {
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->parentWidget(), Child<QWidget>(poForm.get(), "ScreenArea"));
    }
    // The screen area keeps its size without the banner.
    EXPECT_EQ(ComputerSelectionFrame->size(), QSize(451, 576 - 85 - 35));

    // What the form reports as current and what is visible are checked apart, as either could
    // change without the other.
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
    EXPECT_EQ(VisibleScreens(poForm.get()), QList<QWidget*>{ComputerSelectionFrame});
    EXPECT_FALSE(Child<QPushButton>(ComputerSelectionFrame, "StartButton")->isEnabled());

    // The manual entries are loaded, and the browsing screen has searched.
    ASSERT_EQ(Child<QListWidget>(ConfigurationFrame, "ComputerListBox")->count(), 2);
    EXPECT_EQ(Child<QListWidget>(ConfigurationFrame, "ComputerListBox")->item(0)->text(),
              QStringLiteral("SRV1"));
    EXPECT_EQ(
        ColumnValues(Child<TReportView>(ComputerFrame, "ReportView"), QStringLiteral("COMPUTER")),
        (QStringList{QStringLiteral("SRV1"), QStringLiteral("SRV2")}));
    // The group heading takes position 0 in the report, so the first computer is at position 1.
    // Tests that tick entries by position count on this.
    EXPECT_EQ(ShownTitles(Child<TReportView>(ComputerFrame, "ReportView")),
              (QStringList{QStringLiteral("Manual Entries"), QStringLiteral("SRV1"),
                           QStringLiteral("SRV2")}));
    // The search ends: either at once (no browser plug-in) or with its last plug-in.
    EXPECT_TRUE(WaitFor([this] {
        // The Refresh button coming back marks the end of the search. The browsing screen is not
        // the current one here, so isVisible() would be false whatever the search does;
        // isVisibleTo asks only about the button within its own screen.
        return Child<QPushButton>(ComputerFrame, "RefreshButton")->isVisibleTo(ComputerFrame);
    }));
    EXPECT_FALSE(Child<TBusyIcon>(ComputerFrame, "BusyIcon")->isVisibleTo(ComputerFrame));
}

TEST_F(MainFormTest, RememberedCredentialsFillTheBoxes)
{
    // The tick is not stored by itself but follows from the stored values: a password alone is
    // enough to set it, and three empty strings leave it clear. The comma in the first password
    // must come back unchanged.
    struct Case {
        const char* name;
        QString user, password, domain;
        bool bTicked;
    } cases[] = {
        {"all three", "alice", "s3cret, with comma", "CORP", true},
        {"password only", "", "pw", "", true},
        {"nothing remembered", "", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveCredentials(c.user, c.password, c.domain);
        StartProgram();
        EXPECT_EQ(Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")->text(), c.user);
        EXPECT_EQ(Child<QLineEdit>(ComputerSelectionFrame, "PasswordEdit")->text(), c.password);
        EXPECT_EQ(Child<QLineEdit>(ComputerSelectionFrame, "DomainNameEdit")->text(), c.domain);
        EXPECT_EQ(Child<QCheckBox>(ComputerSelectionFrame, "RememberPasswordCheckbox")->isChecked(),
                  c.bTicked);
        // Ends the program inside the loop, so that the next case's credentials are saved with no
        // window open and are read by a fresh start.
        EndProgram();
    }
}

TEST_F(MainFormTest, ShowFrameShowsOneScreenAndLeavesTheFocusOfTheCurrentOne)
{
    StartProgram();
    // The start screen is current at first, so it comes last here. That way each step of the loop
    // is a real change of screen, and so is the move to the message screen after it.
    QWidget* order[] = {ComputerFrame, ConfigurationFrame, ExecuteFrame, SendMessageFrame,
                        ComputerSelectionFrame};
    for (QWidget* screen : order) {
        ShowFrame(screen);
        EXPECT_EQ(poForm->ShownFrame(), screen);
        EXPECT_EQ(VisibleScreens(poForm.get()), QList<QWidget*>{screen});
    }
    // The message screen takes the focus into its text box, and showing it
    // again while current moves nothing.
    ShowFrame(SendMessageFrame);
    EXPECT_TRUE(Child<QPlainTextEdit>(SendMessageFrame, "MessageMemo")->hasFocus());
    // Moves the focus off the text box first. If showing the current screen again set the focus
    // anew, it would jump back to MessageMemo and the last check would fail.
    Child<QPushButton>(SendMessageFrame, "CancelButton")->setFocus();
    ShowFrame(SendMessageFrame);
    EXPECT_TRUE(Child<QPushButton>(SendMessageFrame, "CancelButton")->hasFocus());
}

TEST_F(MainFormTest, ConfigurationButtonReachesTheEntriesFromEveryScreen)
{
    StartProgram();
    for (QWidget* screen :
         {static_cast<QWidget*>(ComputerFrame), static_cast<QWidget*>(ExecuteFrame),
          static_cast<QWidget*>(SendMessageFrame)}) {
        // Leaves the configuration screen that the previous pass ended on, so each click has to
        // bring it back.
        ShowFrame(screen);
        QTest::mouseClick(Child<QPushButton>(poForm.get(), "ConfigurationButton"), Qt::LeftButton);
        EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ConfigurationFrame));
    }
    // OK leads to the start screen, not back to the message screen from which the configuration
    // was last opened.
    QTest::mouseClick(Child<QPushButton>(ConfigurationFrame, "OKButton"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
}

TEST_F(MainFormTest, TheSessionScreenGetsEveryNamedComputerOnceWithTheCredentials)
{
    SaveComputerList({QStringLiteral("SRV1"), QStringLiteral("SRV2"), QStringLiteral("SRV3")});
    StartProgram();
    // Ticked on the browsing screen: SRV3, then SRV1.
    Tick(Child<TReportView>(ComputerFrame, "ReportView"), 3);
    // With the heading at 0, positions 1 to 3 are SRV1 to SRV3.
    Tick(Child<TReportView>(ComputerFrame, "ReportView"), 1);
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("a, srv1,,b, A"));
    Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")->setText(QStringLiteral("alice"));
    Child<QLineEdit>(ComputerSelectionFrame, "PasswordEdit")
        ->setText(QStringLiteral("pw, with comma"));
    Child<QLineEdit>(ComputerSelectionFrame, "DomainNameEdit")->setText(QStringLiteral("CORP"));

    // Calls the handler directly, so no session has to be started. The typed text splits at commas
    // into a, srv1, an empty name, b and A. A is dropped as a repeat of a, and the ticked SRV1 as
    // a repeat of srv1, because case does not count. The empty name is kept, and SRV3 is added at
    // the end.
    const TSessionTarget target = ExecuteFrame->OnGatherTarget(ExecuteFrame);
    // Typed names first, then the ticks; a name is taken once, in its first form.
    EXPECT_EQ(target.Computers, (QStringList{"a", "srv1", "", "b", "SRV3"}));
    EXPECT_EQ(target.Credentials.UserName, QStringLiteral("alice"));
    EXPECT_EQ(target.Credentials.Password, QStringLiteral("pw, with comma"));
    EXPECT_EQ(target.Credentials.Domain, QStringLiteral("CORP"));
}

// The laid-out size is the default and the least; the window grows, and
// comes back at the size it was left with, cut to the screen.
TEST_F(MainFormTest, TheWindowGrowsAndComesBackAtItsSize)
{
    StartProgram();
    // 451 by 491: the height of 576 less the 85 pixels of the banner, which the offscreen screen
    // is too low to show.
    const QSize laidOut(451, 576 - 85);
    EXPECT_EQ(poForm->size(), laidOut);
    EXPECT_EQ(poForm->minimumSize(), laidOut);
    poForm->resize(300, 200);
    EXPECT_EQ(poForm->size(), laidOut) << "never smaller than laid out";

    poForm->resize(700, 650);
    ASSERT_TRUE(WaitFor([this] { return poForm->size() == QSize(700, 650); }));
    // What is placed at the right end stays there; the lists take the room.
    QWidget* exit = Child<QPushButton>(poForm.get(), "ExitButton");
    // Maps the button's right edge into the form's coordinates: 694 in a window 700 wide, which
    // keeps a margin of 6. The OK button below is held to the same margin on its own screen.
    EXPECT_EQ(exit->mapTo(poForm.get(), QPoint(exit->width(), 0)).x(), 700 - 6);
    ShowFrame(ExecuteFrame);
    TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
    EXPECT_GT(report->width(), 600);
    EXPECT_GT(report->height(), 300);
    ShowFrame(ComputerFrame);
    EXPECT_GT(Child<TReportView>(ComputerFrame, "ReportView")->width(), 600);
    QWidget* ok = Child<QPushButton>(ComputerFrame, "Button1");
    EXPECT_EQ(ok->mapTo(ComputerFrame, QPoint(ok->width(), 0)).x(), 700 - 6);

    // Closes the window as a user would before the program ends; the next start must then come up
    // at 700 by 650.
    poForm->close();
    EndProgram();
    StartProgram();
    EXPECT_EQ(poForm->size(), QSize(700, 650));
    // Ends the program before the next size is saved, so that a size stored on the way out cannot
    // replace the 3000 by 2000.
    EndProgram();

    // A size from a larger screen: no larger than this one (offscreen: 800 x 800).
    SaveWindowSize(QSize(3000, 2000));
    StartProgram();
    // Bounds instead of an exact size: no larger than the screen, yet no lower than the laid-out
    // 491.
    EXPECT_LE(poForm->width(), 800);
    EXPECT_LE(poForm->height(), 800);
    EXPECT_GE(poForm->height(), laidOut.height());
}

// The limit itself gives no banner: 800 is false, 801 is true. The offscreen screen is exactly 800
// high, which is why the other tests see the window without it.
TEST(MainFormBanner, ShownAbove800Pixels)
{
    EXPECT_FALSE(TMainForm::ShowsBanner(600));
    EXPECT_FALSE(TMainForm::ShowsBanner(800));
    EXPECT_TRUE(TMainForm::ShowsBanner(801));
}

TEST_F(MainFormTest, BannerAndLinkOpenTheWebLinkAndBlankTargetsNothing)
{
    StartProgram();
    UrlCatcher catcher;
    // From here on https addresses go to the catcher and not to a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::mouseClick(Child<QLabel>(poForm.get(), "Label6"), Qt::LeftButton);
    // The banner is hidden at this screen height, but QTest sends the click to the label itself,
    // so its link can still be tested.
    QTest::mouseClick(Child<QLabel>(poForm.get(), "TitleImage"), Qt::LeftButton);
    ShellOpen(QStringLiteral("   "));
    ShellOpen(QString());
    // The handler is removed before the ASSERT, which returns from the test when it fails.
    // Otherwise the desktop services would keep a pointer to the destroyed catcher.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0].path(), QStringLiteral("/api/app_link.php"));
    EXPECT_EQ(catcher.urls[0].query(), QStringLiteral("Source=Tessaline"));
    EXPECT_EQ(catcher.urls[1], catcher.urls[0]);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
}

TEST_F(MainFormTest, ExitStoresCredentialsAndEntriesOnce)
{
    for (const char* how : {"exit button", "close box"}) {
        SCOPED_TRACE(how);
        // Empties both stores on each pass, so the second way out cannot pass on what the first
        // one left behind.
        SaveCredentials(QString(), QString(), QString());
        SaveComputerList({});
        StartProgram();
        Child<QLineEdit>(ComputerSelectionFrame, "UsernameEdit")->setText(QStringLiteral("bob"));
        Child<QLineEdit>(ComputerSelectionFrame, "PasswordEdit")->setText(QStringLiteral("pw"));
        Child<QCheckBox>(ComputerSelectionFrame, "RememberPasswordCheckbox")->setChecked(true);
        Child<TCaptionEdit>(ConfigurationFrame, "ComputerEdit")->SetText(QStringLiteral("srv9"));
        // Adds the typed srv9 to the entries, which are later stored in capitals as SRV9.
        ConfigurationFrame->DoAdd();

        if (QString::fromUtf8(how) == QStringLiteral("exit button"))
            QTest::mouseClick(Child<QPushButton>(poForm.get(), "ExitButton"), Qt::LeftButton);
        else
            poForm->close();
        QString u, p, d;
        // Read while the form still exists: the credentials are stored on the way out itself,
        // unlike the entries, which wait for EndProgram.
        EXPECT_TRUE(LoadCredentials(u, p, d));
        EXPECT_EQ(u, QStringLiteral("bob"));
        EXPECT_EQ(p, QStringLiteral("pw"));

        // A second way out after the first stores nothing more: the box now
        // unticked would otherwise forget the credentials.
        Child<QCheckBox>(ComputerSelectionFrame, "RememberPasswordCheckbox")->setChecked(false);
        poForm->close();
        QTest::mouseClick(Child<QPushButton>(poForm.get(), "ExitButton"), Qt::LeftButton);
        EXPECT_TRUE(LoadCredentials(u, p, d));

        QStringList stored;
        LoadComputerList(stored);
        EXPECT_TRUE(stored.isEmpty()) << "entries are stored when the window goes, not before";
        EndProgram();
        LoadComputerList(stored);
        // A list of exactly one also shows that leaving three times did not store the entry more
        // than once.
        EXPECT_EQ(stored, QStringList{QStringLiteral("SRV9")});
    }
}

#include "MainFormTest.moc"
