// The screens under a light, a dark and a high-contrast Fusion palette,
// rendered off screen and measured: the text of every card of the session
// report, the status log and the browse list, the boxes beside it, and the
// screens' title bars stand out from what they are drawn on.
#include "CaptionEditUnit.h"
#include "ComputerFrameUnit.h"
#include "ComputerSelectionFrameUnit.h"
#include "ExecuteFrameUnit.h"
#include "SettingsUnit.h"
#include "SimulatedVantorFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>

namespace {

// Relative luminance and contrast ratio, as the web's accessibility
// guidelines reckon them: 4.5 is their least for text, 3 for other marks.
double Luminance(const QColor& c)
{
    auto linear = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x35, 0x35, 0x35);
    const QColor base(0x2a, 0x2a, 0x2a);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
    p.setColor(QPalette::Mid, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::Dark, QColor(0x1e, 0x1e, 0x1e));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, Qt::white);
    return p;
}

QPalette HighContrastPalette()
{
    QPalette p(Qt::white, Qt::black, Qt::white, Qt::darkGray, Qt::gray, Qt::white, Qt::white,
               Qt::black, Qt::black);
    p.setColor(QPalette::AlternateBase, QColor(0x20, 0x20, 0x20));
    p.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0xc0, 0xc0, 0xc0));
    p.setColor(QPalette::Link, Qt::yellow);
    return p;
}

// The colour most pixels of Area have, leaving out those in Skip.
QColor Ground(const QImage& oShot, const QRect& Area, std::initializer_list<QRect> Skip = {})
{
    std::map<QRgb, int> counts;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if (std::none_of(Skip.begin(), Skip.end(),
                             [&](const QRect& r) { return r.contains(x, y); }))
                ++counts[oShot.pixel(x, y)];
    QRgb ground = 0;
    int iMost = -1;
    for (const auto& [rgb, n] : counts)
        if (n > iMost) {
            ground = rgb;
            iMost = n;
        }
    return QColor(ground);
}

// The strongest contrast of a pixel in Area against Area's ground.
double InkContrast(const QImage& oShot, const QRect& Area)
{
    const QColor ground = Ground(oShot, Area);
    std::map<QRgb, int> counts;
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            ++counts[oShot.pixel(x, y)];
    double dBest = 1.0;
    for (const auto& [rgb, n] : counts)
        dBest = std::max(dBest, Contrast(QColor(rgb), QColor(ground)));
    return dBest;
}

// An empty rectangle where the entry has no such box.
QRect ToQRect(const TRect& r)
{
    return r.IsEmpty() ? QRect() : QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
}

class ReportPaletteTest : public SimulatedVantorFixture,
                          public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        oSavedPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        const std::string sName = GetParam();
        if (sName == "dark")
            QApplication::setPalette(DarkPalette());
        else if (sName == "high-contrast")
            QApplication::setPalette(HighContrastPalette());
        else
            QApplication::setPalette(QApplication::style()->standardPalette());
        SimulatedVantorFixture::SetUp();
    }
    void TearDown() override
    {
        SimulatedVantorFixture::TearDown();
        QApplication::setPalette(oSavedPalette);
    }

    // Every card of poReport in view: its text, drawn in the palette's text
    // colour, stands out from its card; its boxes from the card too. The text
    // is found as what changes when the text colour is made the card's.
    void ExpectReadable(TReportView* poReport, const char* sWhat)
    {
        SCOPED_TRACE(sWhat);
        poReport->repaint();
        const QImage oShot = poReport->grab().toImage();
        QPalette oBlind = poReport->palette();
        for (QPalette::ColorRole eRole : {QPalette::Text, QPalette::WindowText})
            oBlind.setColor(eRole, oBlind.color(QPalette::Base));
        poReport->setPalette(oBlind);
        const QImage oNoText = poReport->grab().toImage();
        poReport->setPalette(QPalette());
        ASSERT_EQ(oShot.size(), oNoText.size());
        // PALETTE_SHOTS names a folder to keep the pictures in, to look at.
        if (!qEnvironmentVariableIsEmpty("PALETTE_SHOTS"))
            oShot.save(qEnvironmentVariable("PALETTE_SHOTS") + u'/' + GetParam() + u'-' + sWhat +
                       QStringLiteral(".png"));

        int iCards = 0;
        for (int i = 0; i < poReport->FilterList().size(); ++i) {
            const TDisplayItem* e = poReport->FilterList().ReverseItem(i);
            const QRect box = ToQRect(e->BoxRect()).adjusted(1, 1, -1, -1);
            if (box.isEmpty() || box.bottom() >= oShot.height() - 1 || box.top() < 0)
                continue;
            ++iCards;
            const auto around = [](const TRect& r) {
                return r.IsEmpty() ? QRect() : ToQRect(r).adjusted(-1, -1, 1, 1);
            };
            const QRect glyphs[] = {around(e->DropRect()), around(e->SelectRect())};
            const QColor ground = Ground(oNoText, box, {glyphs[0], glyphs[1]});
            double dText = 0;
            int iTextPixels = 0;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x < std::min(box.right(), oShot.width()); ++x) {
                    if (glyphs[0].contains(x, y) || glyphs[1].contains(x, y))
                        continue;
                    const QColor ink(oShot.pixel(x, y));
                    if (ink == QColor(oNoText.pixel(x, y)))
                        continue;
                    ++iTextPixels;
                    dText = std::max(dText, Contrast(ink, ground));
                }
            EXPECT_GT(iTextPixels, 0) << "card " << i << " shows no text";
            EXPECT_GE(dText, 4.5) << "card " << i;
            for (const QRect& g : glyphs) {
                if (g.isValid()) {
                    EXPECT_GE(InkContrast(oShot, g.adjusted(1, 1, -1, -1)), 3.0)
                        << "the box of card " << i;
                }
            }
        }
        EXPECT_GT(iCards, 1);
    }

    QPalette oSavedPalette;
};

} // namespace

TEST_P(ReportPaletteTest, EveryCardAndTitleReads)
{
    SaveComputerList({QStringLiteral("SRV1"), QStringLiteral("SRV2")});
    Fail("SIMF", ECONNREFUSED);
    StartSimulatedProgram();
    ASSERT_EQ(QApplication::palette().color(QPalette::Base),
              poForm->palette().color(QPalette::Base));

    // The browse list.
    ShowFrame(ComputerFrame);
    ExpectReadable(Child<TReportView>(ComputerFrame, "ReportView"), "browse list");

    // The session report, one entry ticked, the keyboard in it and not.
    Child<TCaptionEdit>(ComputerSelectionFrame, "ComputerEdit")
        ->SetText(QStringLiteral("SIMA, SIMF"));
    ShowFrame(ComputerSelectionFrame);
    QTest::mouseClick(Child<QPushButton>(ComputerSelectionFrame, "StartButton"), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle());
    TReportView* report = Child<TReportView>(ExecuteFrame, "ReportView");
    Tick(report, 1);
    report->SetActivePosition(1);
    report->setFocus();
    ExpectReadable(report, "session report, focused");
    Child<TCaptionEdit>(ExecuteFrame, "SearchEdit")->setFocus();
    ExpectReadable(report, "session report");
    Child<QComboBox>(ExecuteFrame, "ViewComboBox")->setCurrentIndex(2);
    ExpectReadable(report, "process report");

    // The status log, with a failure and its picture.
    Child<QTabWidget>(ExecuteFrame, "PageControl1")->setCurrentIndex(1);
    ExpectReadable(Child<TReportView>(ExecuteFrame, "LogReportView"), "status log");

    if (!qEnvironmentVariableIsEmpty("PALETTE_SHOTS"))
        poForm->grab().save(qEnvironmentVariable("PALETTE_SHOTS") + u'/' + GetParam() +
                            QStringLiteral("-window.png"));

    // The words on the screens' own bars.
    for (QWidget* w : {static_cast<QWidget*>(Child<QLabel>(ExecuteFrame, "Panel1")),
                       static_cast<QWidget*>(Child<QLabel>(ComputerFrame, "Panel2")),
                       static_cast<QWidget*>(Child<QLabel>(poForm.get(), "Label6"))}) {
        const QImage oShot = w->grab().toImage();
        EXPECT_GE(InkContrast(oShot, oShot.rect()), 4.5) << w->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Palettes, ReportPaletteTest,
                         ::testing::Values("light", "dark", "high-contrast"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             std::replace(s.begin(), s.end(), '-', '_');
                             return s;
                         });
