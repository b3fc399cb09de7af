// TExecuteFrame: the sessions' details. Every listing goes through the
// session book on its way into the report; the report asks the book for
// what its rows leave out as it draws; "Tick by filter" in the header bar
// ticks the sessions that the book's details choose.
#include "ExecuteFrameUnit.h"
#include "FrameLook.h"
#include "ReportFieldUnit.h"
#include "ReportViewUnit.h"
#include "TickFilterUnit.h"
#include "session/SessionDetails.h"
#include "vantor/ActionPlugin.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const char* const sTickFilterText = "Tick by filter...";
const char* const sTickFilterTip =
    "Tick the sessions of a state, kind or user, idle or disconnected for longer than a time";
} // namespace

void TExecuteFrame::BuildDetails()
{
    ReportView->SetFieldSource(
        [this](const QString& sName, const QString& sTarget, const TReportItem* poRow) {
            return oBook.Field(sName, sTarget, poRow, ReportView->Model(), oBook.ListedAt());
        });

    // In the header bar, left of the automatic refresh: the rows below have
    // no room to spare.
    TickFilterButton = new QPushButton(QString::fromUtf8(sTickFilterText), Panel2);
    TickFilterButton->setObjectName("TickFilterButton");
    TickFilterButton->setToolTip(QString::fromUtf8(sTickFilterTip));
    TickFilterButton->setFlat(true);
    FrameLook::SetPixelSize(TickFilterButton, 11);
    if (auto* header = qobject_cast<QHBoxLayout*>(Panel2->layout()))
        header->insertWidget(header->count() - 1, TickFilterButton);
    connect(TickFilterButton, &QPushButton::clicked, this, [this] { TickFilterButtonClick(); });

    TickFilter = new TTickFilter(this);
    TickFilter->OnTick = [this](TTickFilter*, const TSessionSelection& Selection) {
        TickBySelection(Selection);
    };
}

void TExecuteFrame::TickFilterButtonClick() { ShowTickFilter(); }

void TExecuteFrame::ShowTickFilter()
{
    TickFilter->Popup(TickFilterButton->mapToGlobal(QPoint(0, TickFilterButton->height())));
}

void TExecuteFrame::TickBySelection(const TSessionSelection& Selection)
{
    const QString sSession = QString::fromUtf8(VANTOR_COLUMN_SESSION_ID);
    ReportView->SelectLeaves([&](const TDisplayItem* e) {
        const TSessionDetails* session =
            oBook.Find(e->Target(), FieldOf(ReportView, e->ReportItem(), sSession));
        return session && Selection.Matches(*session);
    });
}

std::vector<QStringList> TExecuteFrame::ReadListing(const QString& Computer,
                                                    const QString& sListing)
{
    return ReportRows(oBook.Take(Computer, sListing, QDateTime::currentSecsSinceEpoch()));
}
