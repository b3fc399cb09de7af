// The manual entries screen: adding, removing, "OK", and the entries across
// a restart of the program.
#include "CaptionEditUnit.h"
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ConfigurationFrameUnit.h"
#include "ScreensFixture.h"
#include "SettingsUnit.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {
// Follows computer names from the manual entries screen to the stored list, the browsing screen
// and the start screen. Adding and removing change ComputerListBox; that screen's OKButton stores
// the names and refreshes the report on ComputerFrame. Ticks made in that report reach the start
// screen's label only through the browsing screen's own "OK" button, Button1. Rows and ShownTitles
// turn the widgets into string lists, so each comparison covers content, order and duplicates at
// once.
class ConfigurationFrameTest : public ScreensFixture {};

QStringList Rows(QListWidget* list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows.append(list->item(i)->text());
    return rows;
}
} // namespace

TEST_F(ConfigurationFrameTest, DoAddCases)
{
    // The last case pins the upper-casing to a to z: QString::toUpper() would turn "ß" into "SS"
    // and give "STRASSE-1".
    struct Case {
        const char* name;
        QStringList before;
        QString typed;
        QStringList after;
        QString left; // the box afterwards
    } cases[] = {
        {"two names upper-cased", {}, "srv1, Srv2", {"SRV1", "SRV2"}, ""},
        {"existing name in other case", {"SRV1"}, "srv1", {"SRV1"}, ""},
        {"one name twice", {}, "a, a", {"A"}, ""},
        {"blanks only", {"X"}, "   ", {"X"}, "   "},
        {"trailing comma", {}, "srv3,", {"SRV3"}, ""},
        {"empty piece between commas", {}, "a,,b", {"A", "B"}, ""},
        {"only letters a to z change case", {}, "straße-1", {"STRAßE-1"}, ""},
    };
    StartProgram();
    // A box on a hidden screen cannot take the focus, so the screen has to be shown before the
    // loop calls setFocus().
    ShowFrame(ConfigurationFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one list. Without clear(), the second case would begin with SRV1 and
        // SRV2 from the first and not with SRV1 alone.
        Child<QListWidget>(ConfigurationFrame, "ComputerListBox")->clear();
        Child<QListWidget>(ConfigurationFrame, "ComputerListBox")->addItems(c.before);
        Child<TCaptionEdit>(ConfigurationFrame, "ComputerEdit")->setFocus();
        Child<TCaptionEdit>(ConfigurationFrame, "ComputerEdit")->SetText(c.typed);
        // Enter in the box adds, and the box does not see the key.
        QTest::keyClick(Child<TCaptionEdit>(ConfigurationFrame, "ComputerEdit"), Qt::Key_Return);
        // "a, a" ends as the single row A, and "a,,b" as A and B, because the empty piece adds no
        // row.
        EXPECT_EQ(Rows(Child<QListWidget>(ConfigurationFrame, "ComputerListBox")), c.after);
        // The box is emptied even if the name was already listed, but blanks alone are left as
        // typed.
        EXPECT_EQ(Child<TCaptionEdit>(ConfigurationFrame, "ComputerEdit")->Text(), c.left);
    }
}

TEST_F(ConfigurationFrameTest, RemoveDeletesEverySelectedRow)
{
    StartProgram();
    QListWidget* list = Child<QListWidget>(ConfigurationFrame, "ComputerListBox");
    list->addItems({"A", "B", "C", "D"});
    // Rows count from 0, so B and D are selected. They are not neighbours: once B is gone, D moves
    // from row 3 to row 2, and a removal that kept to the old row numbers would miss it.
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    QTest::mouseClick(Child<QPushButton>(ConfigurationFrame, "DeleteButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(list), (QStringList{"A", "C"}));
    // Nothing is selected any more, so a second click must leave the list as it is.
    QTest::mouseClick(Child<QPushButton>(ConfigurationFrame, "DeleteButton"), Qt::LeftButton);
    EXPECT_EQ(Rows(list), (QStringList{"A", "C"}));
}

TEST_F(ConfigurationFrameTest, OKStoresRefreshesBrowsingAndReturnsToStart)
{
    StartProgram();
    ShowFrame(ConfigurationFrame);
    Child<TCaptionEdit>(ConfigurationFrame, "ComputerEdit")->SetText(QStringLiteral("srv1, srv2"));
    QTest::mouseClick(Child<QPushButton>(ConfigurationFrame, "AddButton"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(ConfigurationFrame, "OKButton"), Qt::LeftButton);

    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
    // Reads the settings and not the list box, which proves that the names were really stored.
    QStringList stored;
    LoadComputerList(stored);
    EXPECT_EQ(stored, (QStringList{"SRV1", "SRV2"}));
    // ComputerFrame has not been shown in this test, so its report must have been refreshed by
    // "OK". The group's heading counts as a title and comes first.
    EXPECT_EQ(ShownTitles(Child<TReportView>(ComputerFrame, "ReportView")),
              (QStringList{"Manual Entries", "SRV1", "SRV2"}));

    // Back after a restart, in the list and on the browsing screen.
    EndProgram();
    StartProgram();
    // The widgets are looked up again, since pointers taken before EndProgram must not be used
    // after the restart.
    EXPECT_EQ(Rows(Child<QListWidget>(ConfigurationFrame, "ComputerListBox")),
              (QStringList{"SRV1", "SRV2"}));
    EXPECT_EQ(ShownTitles(Child<TReportView>(ComputerFrame, "ReportView")),
              (QStringList{"Manual Entries", "SRV1", "SRV2"}));
}

TEST_F(ConfigurationFrameTest, StartScreenCountsTheTicksAfterOK)
{
    // Has to come before StartProgram, so that the entries are there when the program loads its
    // list.
    SaveComputerList({"SRV1", "SRV2", "SRV3"});
    StartProgram();
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "Button1"), Qt::LeftButton);
    ASSERT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerFrame));
    TReportView* report = Child<TReportView>(ComputerFrame, "ReportView");

    // Position 0 is the heading "Manual Entries", so 1 is SRV1 and, further down, 3 is SRV3.
    Tick(report, 1);
    EXPECT_EQ(report->GetSelectedCount(), 1);
    // Nothing reaches the start screen before "OK".
    EXPECT_TRUE(Child<QLabel>(ComputerSelectionFrame, "SelectLabel")->text().isEmpty());
    QTest::mouseClick(Child<QPushButton>(ComputerFrame, "Button1"), Qt::LeftButton);
    EXPECT_EQ(poForm->ShownFrame(), static_cast<QWidget*>(ComputerSelectionFrame));
    EXPECT_EQ(Child<QLabel>(ComputerSelectionFrame, "SelectLabel")->text(),
              QStringLiteral("1 computer selected"));
    EXPECT_TRUE(Child<QPushButton>(ComputerSelectionFrame, "StartButton")->isEnabled());

    ShowFrame(ComputerFrame);
    // The tick on SRV1 has to survive "OK" and the return to this screen: one kept and one new
    // tick make the 2 in the label.
    Tick(report, 3);
    QTest::mouseClick(Child<QPushButton>(ComputerFrame, "Button1"), Qt::LeftButton);
    EXPECT_EQ(Child<QLabel>(ComputerSelectionFrame, "SelectLabel")->text(),
              QStringLiteral("2 computers selected"));

    // Searching narrows the list by computer or source, any case of a to z.
    Child<TCaptionEdit>(ComputerFrame, "SearchEdit")->SetText(QStringLiteral("srv2"));
    // The heading stays because an entry below it matches; SRV1 and SRV3 are hidden although they
    // are ticked.
    EXPECT_EQ(ShownTitles(report), (QStringList{"Manual Entries", "SRV2"}));
}
