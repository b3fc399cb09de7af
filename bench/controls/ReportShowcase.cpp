// A window with the report view showing each kind of entry (open and closed
// group entries, ticked and empty boxes, the active row, pictures, one- and
// two-line descriptions, an entry without picture), a caption edit and a busy
// icon; scripts/report-screenshot.sh photographs it under Xvfb.
//
// --ready FILE: once the window is shown and painted, writes its window id
// to FILE. The program ends by itself after a minute.
#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "ControlGlyphsUnit.h"
#include "ImageListUnit.h"
#include "ReportViewUnit.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kHeader =
    QStringLiteral("COMPUTER,PROCESS_NAME, PROCESS_ID, SESSION_ID, USER_NAME\r\n");

QImage Canvas()
{
    QImage oImage(32, 32, QImage::Format_ARGB32);
    oImage.fill(Qt::transparent);
    return oImage;
}

QString SaveUser(const QTemporaryDir& oDir)
{
    QImage oImage = Canvas();
    QPainter p(&oImage);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A6EA5));
    p.drawEllipse(QRectF(10, 3, 12, 12));
    QPainterPath oBody;
    oBody.addRoundedRect(QRectF(4, 17, 24, 14), 7, 7);
    p.drawPath(oBody);
    p.end();
    const QString sPath = oDir.filePath("User.png");
    oImage.save(sPath);
    return sPath;
}

QString SaveProcess(const QTemporaryDir& oDir)
{
    QImage oImage = Canvas();
    QPainter p(&oImage);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2F6B3A), 1.5));
    p.setBrush(QColor(0xE9F3EA));
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 21), 3, 3);
    p.fillRect(QRectF(4.2, 6.2, 23.6, 4), QColor(0x2F6B3A));
    p.setPen(QPen(QColor(0x2F6B3A), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QList<QPointF>{{8, 14}, {12, 17.5}, {8, 21}});
    p.drawLine(QPointF(14, 21), QPointF(21, 21));
    p.end();
    const QString sPath = oDir.filePath("Process.png");
    oImage.save(sPath);
    return sPath;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication oApp(argc, argv);
    QString sReadyFile;
    const QStringList oArgs = oApp.arguments();
    if (const qsizetype i = oArgs.indexOf("--ready"); i >= 0 && i + 1 < oArgs.size())
        sReadyFile = oArgs.at(i + 1);

    QTemporaryDir oDir(QDir::tempPath() + QStringLiteral("/tessaline-report2-showcase-XXXXXX"));
    auto poGlyphs = MakeReportGlyphs();
    auto poFrames = MakeBusyFrames();

    QWidget oWindow;
    oWindow.setWindowTitle(QStringLiteral("Corvanta Tessaline"));
    oWindow.setFixedSize(451, 576);
    auto* poLayout = new QVBoxLayout(&oWindow);
    auto* poBar = new QHBoxLayout;
    auto* poSearch = new TCaptionEdit(&oWindow);
    poSearch->SetCaption(QStringLiteral("Search..."));
    auto* poBusy = new TBusyIcon(&oWindow);
    poBusy->SetImageList(poFrames.get());
    poBar->addWidget(poSearch, 1);
    poBar->addWidget(poBusy);
    poLayout->addLayout(poBar);
    auto* poView = new TReportView(&oWindow);
    poLayout->addWidget(poView, 1);
    auto* poStatus = new QLabel(QStringLiteral("Getting List - 66% Complete"), &oWindow);
    poLayout->addWidget(poStatus);

    // Process View; Group By User.
    poView->SetImageList(poGlyphs.get());
    poView->SetMultiSelect(true);
    poView->AddData(QString(), kHeader, true);
    TDesignItem* poUser = poView->DesignAddIndex(QStringLiteral("USER_NAME"));
    poUser->SetTitle(QStringLiteral("$!USER_NAME!$"));
    poUser->SetImagePath(SaveUser(oDir));
    poView->DesignItem()->SetTitle(QStringLiteral("$!PROCESS_NAME!$"));
    poView->DesignItem()->SetDescription(
        QStringLiteral("$!COMPUTER!$\r\n$Session ID:!SESSION_ID!$"));
    poView->DesignItem()->SetImagePath(SaveProcess(oDir));
    for (const char* sSearch : {"COMPUTER", "USER_NAME", "SESSION_ID", "PROCESS_NAME"})
        poView->DesignAddSearch(QString::fromLatin1(sSearch));
    poView->ApplyDesign();
    poView->AddData(
        "SRV1",
        "SRV1,bash,2210,3,alice\r\nSRV1,vim,2288,3,alice\r\nSRV1,ssh-agent,2201,3,alice\r\n",
        false);
    poView->AddData("SRV2", "SRV2,firefox-esr,4410,7,bob\r\nSRV2,thunderbird,4415,7,bob\r\n",
                    false);
    poView->AddData("SRV3", "SRV3,top,910,,carol\r\nSRV3,rsync,977,12,carol\r\n", false);
    poView->AddData("SRV4", "SRV4,postgres,1201,0,dave\r\nSRV4,cron,733,0,dave\r\n", false);
    poView->RefreshFilter(true);

    // Tick vim and all of bob's processes, close dave's group, make
    // ssh-agent the active row. carol's top has no session: its card has
    // a one-line description.
    auto oFind = [&](const QString& sValue, bool bGroup) -> TDisplayItem* {
        for (TDisplayItem* e : poView->DisplayList())
            if (e->HasChildren() == bGroup && e->ReportItem()->Value(bGroup ? 5 : 2) == sValue)
                return e;
        return nullptr;
    };
    oWindow.show();
    QTimer::singleShot(100, [&] {
        poView->grab(); // lay the cards out once, so that clicks find them
        auto oClick = [&](const TRect& r) {
            const QPoint oAt(r.Left + 3, r.Top + 3);
            QMouseEvent oPress(QEvent::MouseButtonPress, QPointF(oAt),
                               poView->mapToGlobal(QPointF(oAt)), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
            QApplication::sendEvent(poView, &oPress);
            poView->grab();
        };
        oClick(oFind("vim", false)->SelectRect());
        oClick(oFind("bob", true)->SelectRect());
        oClick(oFind("dave", true)->DropRect());
        oClick(oFind("ssh-agent", false)->BoxRect());
        poSearch->clearFocus();
        oWindow.setFocus();
    });
    QTimer::singleShot(700, [&] {
        if (sReadyFile.isEmpty())
            return;
        QFile oReady(sReadyFile);
        if (oReady.open(QIODevice::WriteOnly))
            oReady.write(QByteArray::number(qulonglong(oWindow.winId())) + "\n");
    });
    QTimer::singleShot(60000, &oApp, &QApplication::quit);
    return oApp.exec();
}
