// Drawing of the report: the card of each entry, the paint through the
// off-screen buffer, the resize handling and the scroll range.
#include "ReportViewUnit.h"

#include "ControlGlyphsUnit.h"
#include "ImageListUnit.h"
#include "ReportLayout.h"
#include "ReportPicture.h"
#include "report/ReportText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kMeasureHeight = 1 << 20;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

TRect ToTRect(const QRect& r)
{
    if (r.isEmpty())
        return TRect();
    return TRect{r.left(), r.top(), r.right(), r.bottom()};
}

// A line ends at CR LF, CR or LF, as the word-wrapped drawing of the
// platform reads it.
QString WithLineFeeds(const QString& sText)
{
    if (!sText.contains(u'\r'))
        return sText;
    QString s = sText;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

// An empty text takes no height, so a card without a title starts with its
// description.
int MeasureText(const QFontMetrics& oMetrics, const QString& sText, int iWidth)
{
    if (sText.isEmpty())
        return 0;
    return oMetrics
        .boundingRect(QRect(0, 0, std::max(iWidth, 1), kMeasureHeight), kTextFlags, sText)
        .height();
}

} // namespace

TReportColours ReportColours(const QPalette& Palette, bool bFocused)
{
    TReportColours c;
    c.Background = Palette.color(QPalette::Window);
    c.Card = Palette.color(QPalette::Base);
    c.Outline = Palette.color(QPalette::Mid);
    c.Text = Palette.color(QPalette::Text);
    // The active card: tinted with the highlight while the keyboard is here,
    // so that the text keeps the text colour it is read in.
    if (bFocused) {
        const QColor h = Palette.color(QPalette::Highlight);
        const double a = 0.3;
        c.ActiveCard = QColor::fromRgbF(float(h.redF() * a + c.Card.redF() * (1 - a)),
                                        float(h.greenF() * a + c.Card.greenF() * (1 - a)),
                                        float(h.blueF() * a + c.Card.blueF() * (1 - a)));
    } else {
        c.ActiveCard = Palette.color(QPalette::AlternateBase);
    }
    return c;
}

int TReportView::DrawItem(int iTop, TDisplayItem* poDisplayItem, bool bIsActive, bool bCalcOnly)
{
    TDisplayItem* e = poDisplayItem;
    const TDesignItem* d = e->DesignItem();
    auto expand = [&](const QString& sTemplate) {
        return WithLineFeeds(TrimControls(ExpandTemplate(sTemplate, e->Target(), e->ReportItem())));
    };
    const QString sTitle = d ? expand(d->Title()) : QString();
    const QString sDescription = d ? expand(d->Description()) : QString();

    const int W = poBufferBitmap.width();
    const QSize oGlyphSize = FImageList ? FImageList->Size() : QSize();
    QString sPicture = d ? d->ImagePath() : QString();
    if (d && !d->ImageField().isEmpty()) {
        const QString sOwn =
            ExpandTemplate(QStringLiteral("$!") + d->ImageField() + QStringLiteral("!$"),
                           e->Target(), e->ReportItem());
        if (!sOwn.isEmpty())
            sPicture = sOwn;
    }
    const QImage oPicture = LoadCardPicture(sPicture);

    const ReportLayout::TEntryBoxes oBoxes = ReportLayout::LayoutBoxes(
        iTop, e->Indent(), e->HasChildren(), FMultiSelect, oGlyphSize, oPicture.size());
    const int x = oBoxes.iTextLeft;

    QFont oBold = font();
    oBold.setBold(true);
    const QFontMetrics oBoldMetrics(oBold);
    const int iTitleWidth = ReportLayout::TitleWidth(W, x);
    const int TH = MeasureText(oBoldMetrics, sTitle, iTitleWidth);
    const bool bDescription = !sDescription.isEmpty();
    const int iDescriptionWidth = ReportLayout::DescriptionWidth(W, x);
    const int DH = bDescription ? MeasureText(fontMetrics(), sDescription, iDescriptionWidth) : 0;
    const int T = ReportLayout::TextHeight(TH, DH, bDescription);
    const ReportLayout::TCardGeometry oCard =
        ReportLayout::LayoutCard(iTop, T, oPicture.isNull() ? -1 : oPicture.height());
    const int h = oCard.iHeight;
    e->SetLayout(ToTRect(oBoxes.DropRect), ToTRect(oBoxes.SelectRect),
                 ToTRect(ReportLayout::CardRect(iTop, W, h)));
    if (bCalcOnly)
        return h;

    const TReportColours oColours = ReportColours(palette(), hasFocus());
    QPainter oCanvas(&poBufferBitmap);
    oCanvas.fillRect(QRect(0, iTop, W, h), bIsActive ? oColours.ActiveCard : oColours.Card);
    // The outline as 1-pixel lines from corner to corner, each without its
    // end point: top, right (just outside the buffer), bottom, left.
    oCanvas.fillRect(QRect(0, iTop, W, 1), oColours.Outline);
    oCanvas.fillRect(QRect(W, iTop, 1, h), oColours.Outline);
    oCanvas.fillRect(QRect(1, iTop + h, W, 1), oColours.Outline);
    oCanvas.fillRect(QRect(0, iTop + 1, 1, h), oColours.Outline);
    // The boxes take the list's size and the palette's colours.
    if (!oBoxes.DropRect.isEmpty())
        PaintReportGlyph(oCanvas, oBoxes.DropRect, e->Collapsed() ? rgCollapsed : rgExpanded,
                         palette());
    if (!oBoxes.SelectRect.isEmpty())
        PaintReportGlyph(oCanvas, oBoxes.SelectRect, e->Selected() ? rgChecked : rgUnchecked,
                         palette());
    if (!oPicture.isNull())
        oCanvas.drawImage(oBoxes.PictureRect.topLeft(), oPicture);
    oCanvas.setPen(oColours.Text);
    if (TH > 0) {
        oCanvas.setFont(oBold);
        oCanvas.drawText(QRect(x, oCard.iTextTop, std::max(iTitleWidth, 1), TH), kTextFlags,
                         sTitle);
    }
    if (bDescription) {
        oCanvas.setFont(font());
        oCanvas.drawText(QRect(x, oCard.iTextTop + TH, std::max(iDescriptionWidth, 1), DH),
                         kTextFlags, sDescription);
    }
    return h;
}

void TReportView::PaintBuffer()
{
    if (!bResized) {
        bResized = true;
        ResizeHandling();
    }
    SyncPendingResize();
    poBufferBitmap.fill(ReportColours(palette(), hasFocus()).Background);
    poClickList.clear();
    int top = 0;
    const TReverseList& oShown = FilterList();
    const int iCount = int(oShown.size());
    for (int p = std::max(ScrollBar->value(), 0); p < iCount; ++p) {
        TDisplayItem* e = oShown.ReverseItem(p);
        const int h = DrawItem(top, e, p == iActivePosition, false);
        poClickList.append(e);
        if (p == iActivePosition)
            ActiveItem = e;
        top += h;
        if (top > height())
            break;
    }
}

void TReportView::Repaint()
{
    PaintBuffer();
    update();
}

// The active card shows whether the keyboard is here; a new palette repaints all.
void TReportView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void TReportView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TReportView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

void TReportView::paintEvent(QPaintEvent* /*event*/)
{
    PaintBuffer();
    QPainter oScreen(this);
    oScreen.drawImage(0, 0, poBufferBitmap);
}

void TReportView::ResizeHandling()
{
    const int iBarWidth = ScrollBar->sizeHint().width();
    const int iBufferWidth = ScrollBar->isHidden() ? width() : width() - iBarWidth;
    poBufferBitmap = QImage(std::max(iBufferWidth, 1), std::max(height(), 1), QImage::Format_RGB32);
    ScrollBar->setGeometry(width() - iBarWidth, 0, iBarWidth, height());
    UpdateScrollRange();
}

// A hidden widget gets its resize event only when it is shown; the buffer
// must follow the size at once, so that a hidden report lays out as shown.
void TReportView::SyncPendingResize()
{
    if (!testAttribute(Qt::WA_PendingResizeEvent))
        return;
    setAttribute(Qt::WA_PendingResizeEvent, false);
    ResizeHandling();
}

void TReportView::resizeEvent(QResizeEvent* event)
{
    ResizeHandling();
    QWidget::resizeEvent(event);
}

void TReportView::UpdateScrollRange()
{
    SyncPendingResize();
    int top = 0;
    const TReverseList& oShown = FilterList();
    int n = int(oShown.size()) - 1;
    while (n >= 0) {
        top += DrawItem(top, oShown.ReverseItem(n), false, true);
        if (top > height())
            break;
        --n;
    }
    iMaxPosition = n + 1;
    ScrollBar->setMaximum(iMaxPosition);
    ScrollBar->setVisible(iMaxPosition > 0);
}
