#pragma once
// Small reports for the drawing and input tests: the session screen's
// header, designs made by the test, a glyph list and pictures written by the
// test into a folder of its own.

#include "../report/ReportFixtures.h"
#include "ControlGlyphsUnit.h"
#include "ImageListUnit.h"
#include "ReportViewUnit.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

constexpr int kNameColumn = 2;

// A solid picture whose top-left pixel has a colour of its own, which the
// drawing makes transparent.
inline QString WritePicture(const QTemporaryDir& oDir, const QString& sName, QSize oSize,
                            QColor oColour)
{
    QImage oImage(oSize, QImage::Format_ARGB32);
    oImage.fill(oColour);
    oImage.setPixelColor(0, 0, QColor(0x0000FF));
    const QString sPath = oDir.filePath(sName);
    oImage.save(sPath, "PNG");
    return sPath;
}

struct TReportFixture {
    QTemporaryDir oDir{QDir::tempPath() + QStringLiteral("/tessaline-report2-XXXXXX")};
    std::unique_ptr<TImageList> poGlyphs = MakeReportGlyphs();
    TReportView oView;

    TReportFixture()
    {
        // A small fixed font keeps a one-line card at the 30-pixel minimum.
        QFont oFont = oView.font();
        oFont.setPixelSize(10);
        oView.setFont(oFont);
        oView.resize(400, 300);
        oView.SetImageList(poGlyphs.get());
        oView.SetMultiSelect(true);
        ReportFixtures::LearnSessionHeader(oView);
    }

    // Rows "SRV,name" with the other columns filled in.
    static QString Processes(const QString& sServer, const QStringList& oNames)
    {
        QString sData;
        int iPid = 100;
        for (const QString& sName : oNames)
            sData += QStringLiteral("%1,%2,%3,1,alice\r\n").arg(sServer, sName).arg(iPid++);
        return sData;
    }
    void AddProcesses(const QString& sServer, const QStringList& oNames)
    {
        oView.AddData(sServer, Processes(sServer, oNames), false);
    }

    void GroupByServer(const QString& sPicture = QString())
    {
        TDesignItem* poGroup = oView.DesignAddIndex(QStringLiteral("COMPUTER"));
        poGroup->SetTitle(QStringLiteral("$!COMPUTER!$"));
        poGroup->SetImagePath(sPicture);
        oView.DesignItem()->SetTitle(QStringLiteral("$!PROCESS_NAME!$"));
        oView.DesignAddSearch(QStringLiteral("PROCESS_NAME"));
        oView.ApplyDesign();
    }

    void Flat(int iCount)
    {
        oView.DesignItem()->SetTitle(QStringLiteral("$!PROCESS_NAME!$"));
        if (oView.DesignSearchList().isEmpty())
            oView.DesignAddSearch(QStringLiteral("PROCESS_NAME"));
        QStringList oNames;
        for (int i = 0; i < iCount; ++i)
            oNames << QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        AddProcesses(QStringLiteral("SRV1"), oNames);
        oView.RefreshFilter(true);
    }

    // The entry that shows a value in a column; groups by their first row.
    TDisplayItem* Entry(const QString& sValue, bool bGroup = false, int iColumn = kNameColumn) const
    {
        for (TDisplayItem* e : oView.DisplayList())
            if (e->HasChildren() == bGroup && e->ReportItem()->Value(iColumn) == sValue)
                return e;
        return nullptr;
    }
    TDisplayItem* Group(const QString& sServer) const { return Entry(sServer, true, 1); }

    int Shown() const { return int(oView.FilterList().size()); }
    TDisplayItem* At(int iPosition) const { return oView.FilterList().ReverseItem(iPosition); }
    QImage Paint() { return oView.grab().toImage(); }
};
