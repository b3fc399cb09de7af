/*
 * Builds the computer selection screen and feeds its report from two sources: the stored manual
 * list, added at once, and the browser plug-ins, whose results arrive later through callbacks.
 * DoRefresh starts a round by emptying the report, adding the header and manual rows, and then
 * starting the search. The lower panel shows either the busy state or the refresh button, and goes
 * idle when the browser reports completion or has nothing to search. Ticks live in the report
 * view, which the selection getters read on demand.
 */
#include "ComputerFrameUnit.h"

#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "FrameLook.h"
#include "ImageListUnit.h"
#include "PluginComputerBrowserUnit.h"
#include "ProgramFolderUnit.h"
#include "ReportFieldUnit.h"
#include "ReportViewUnit.h"
#include "ScreenPictures.h"
#include "SettingsUnit.h"
#include "browser/ComputerBrowser.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const sTitle = "  Computer Selection";
const char* const sSearchCaption = "Search...";
// Only fills the label until the first ShowBusy sets a real text.
const char* const sDesignStatus = "Some stuff here";
const char* const sSearching = "Searching for computers...";
const char* const sRefresh = "Refresh";
const char* const sOK = "OK";
const char* const sHeader = COMPUTER_BROWSER_HEADER;
// The trailing comma ends the first field, so an entry can be appended directly to form a row.
const char* const sManualSource = "Manual Entries,";
const char* const sNetworkPicture = "/ImageList/Network.png";
const char* const sComputerPicture = "/ImageList/Computer.png";
} // namespace

TComputerFrame::TComputerFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName("ComputerFrame");
    FrameLook::PaintWhite(this);
    auto* layout = FrameLook::Column(this);

    Panel2 = FrameLook::TitleBar(QString::fromUtf8(sTitle), 26, this);
    Panel2->setObjectName("Panel2");
    layout->addWidget(Panel2);

    Panel3 = new QFrame(this);
    Panel3->setObjectName("Panel3");
    Panel3->setFixedHeight(31);
    FrameLook::PaintPanel(Panel3);
    SearchEdit = new TCaptionEdit(Panel3);
    SearchEdit->setObjectName("SearchEdit");
    SearchEdit->setGeometry(3, 4, 442, 23);
    FrameLook::StretchRight(SearchEdit);
    SearchEdit->SetCaption(QString::fromUtf8(sSearchCaption));
    SearchEdit->OnChange = [this](TCaptionEdit*) { SearchEditChange(); };
    layout->addWidget(Panel3);

    ImageList = LoadReportGlyphs();
    BusyImageList = LoadBusyFrames();

    // A sunken border around the list.
    auto* border = new QFrame(this);
    border->setFrameShape(QFrame::StyledPanel);
    border->setFrameShadow(QFrame::Sunken);
    auto* borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(1, 1, 1, 1);
    ReportView = new TReportView(border);
    ReportView->setObjectName("ReportView");
    ReportView->SetMultiSelect(true);
    ReportView->SetImageList(ImageList.get());
    borderLayout->addWidget(ReportView);
    // The stretch factor gives the list the spare height when the frame grows.
    layout->addWidget(border, 1);

    Panel4 = new QFrame(this);
    Panel4->setObjectName("Panel4");
    Panel4->setFixedHeight(31);
    FrameLook::PaintWhite(Panel4);
    FrameLook::SetPixelSize(Panel4, 11, true);
    FrameLook::TopLine(Panel4)->setObjectName("Bevel1");
    BusyIcon = new TBusyIcon(Panel4);
    BusyIcon->setObjectName("BusyIcon");
    BusyIcon->SetImageList(BusyImageList.get());
    BusyIcon->SetColor(palette().color(QPalette::Base));
    BusyIcon->SetInterval(80);
    BusyIcon->move(3, 5);
    StatusLabel = new QLabel(QString::fromUtf8(sDesignStatus), Panel4);
    StatusLabel->setObjectName("StatusLabel");
    StatusLabel->setGeometry(33, 8, 400, 16);
    FrameLook::StretchRight(StatusLabel);
    RefreshButton = new QPushButton(QString::fromUtf8(sRefresh), Panel4);
    RefreshButton->setObjectName("RefreshButton");
    RefreshButton->setIcon(QIcon(QStringLiteral(":/pictures/refresh.png")));
    // The button spans x 7 to 82 and so overlaps the icon at 3 and the label from 33. ShowBusy and
    // ShowIdle therefore have to show one side and hide the other.
    RefreshButton->setGeometry(7, 5, 75, 23);
    FrameLook::SetPixelSize(RefreshButton, 11);
    connect(RefreshButton, &QPushButton::clicked, this, [this] { RefreshButtonClick(); });
    layout->addWidget(Panel4);

    Panel1 = FrameLook::BottomBar(this);
    Panel1->setObjectName("Panel1");
    Button1 = new QPushButton(QString::fromUtf8(sOK), Panel1);
    Button1->setObjectName("Button1");
    Button1->setGeometry(351, 6, 94, 33);
    FrameLook::AnchorRight(Button1);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    layout->addWidget(Panel1);

    // Created after the report and the status controls, because its callbacks use them.
    ComputerBrowser = new TPluginComputerBrowser(this);
    ComputerBrowser->setObjectName("ComputerBrowser");
    ComputerBrowser->OnData = [this](TPluginComputerBrowser*, const QString& sSource,
                                     const QString& sData) { ComputerBrowserData(sSource, sData); };
    ComputerBrowser->OnAllComplete = [this](TPluginComputerBrowser*) {
        ComputerBrowserAllComplete();
    };

    // Entries are grouped by SOURCE, with one COMPUTER entry for each row below. Both columns are
    // searched, so typing part of a source name finds its computers too.
    TDesignItem* group = ReportView->DesignAddIndex(QStringLiteral("SOURCE"));
    group->SetTitle(QStringLiteral("$!SOURCE!$"));
    group->SetImagePath(ProgramPath(QString::fromUtf8(sNetworkPicture)));
    ReportView->DesignItem()->SetTitle(QStringLiteral("$!COMPUTER!$"));
    ReportView->DesignItem()->SetImagePath(ProgramPath(QString::fromUtf8(sComputerPicture)));
    ReportView->DesignItem()->SetIndex(QStringLiteral("COMPUTER"));
    ReportView->DesignAddSearch(QStringLiteral("COMPUTER"));
    ReportView->DesignAddSearch(QStringLiteral("SOURCE"));
    ReportView->ApplyDesign();
}

// Left to Qt, the children would be deleted in order of creation, the report before the browser,
// and only after this class's own members were gone. Deleting the browser here also takes it off
// the parent's child list, so it is not deleted twice.
TComputerFrame::~TComputerFrame()
{
    // Silence the browser before the report it feeds goes.
    delete ComputerBrowser;
    ComputerBrowser = nullptr;
}

// Starts a new round; the order of the steps matters. The old rows go first, then the header is
// added, the only AddData call here that passes true, and then the rows that follow its columns.
void TComputerFrame::DoRefresh()
{
    ReportView->ClearData();
    ReportView->ClearDisplayList();
    ReportView->AddData(QString(), QString::fromUtf8(sHeader), true);
    QStringList entries;
    LoadComputerList(entries);
    // An entry PC1 becomes the line "Manual Entries,PC1". With no entries the text stays empty.
    QString sText;
    for (const QString& sEntry : entries)
        sText += QString::fromUtf8(sManualSource) + sEntry + QStringLiteral("\r\n");
    ReportView->AddData(QString(), sText, false);
    // Shows the manual entries now, without waiting for the plug-ins.
    ReportView->RefreshFilter(true);
    // Set before the search starts, so that a completion reported during Refresh is not
    // overwritten by the busy state.
    ShowBusy(QString::fromUtf8(sSearching));
    ComputerBrowser->Refresh(ComputerBrowserPluginFolder());
    // No plug-in file means no worker and so no all-complete event: nothing is
    // being searched, so say so at once.
    if (!ComputerBrowser->IsSearching())
        ShowIdle();
}

void TComputerFrame::ShowBusy(const QString& Text)
{
    BusyIcon->show();
    StatusLabel->setText(Text);
    StatusLabel->show();
    RefreshButton->hide();
}

void TComputerFrame::ShowIdle()
{
    BusyIcon->hide();
    StatusLabel->hide();
    RefreshButton->show();
}

// Only announces the choice: the ticks stay as they are, and the receiver can read them through
// SelectedComputers.
void TComputerFrame::DoAccept() { emit Accepted(); }

int TComputerFrame::SelectedCount() const { return ReportView->GetSelectedCount(); }

QStringList TComputerFrame::SelectedComputers() const
{
    return SelectedFields(ReportView, QString::fromUtf8(COMPUTER_BROWSER_COLUMN_COMPUTER));
}

// Runs for each batch the browser delivers. The rows rely on the header added by DoRefresh, and
// refreshing the filter each time lets computers appear while the search is still going on.
void TComputerFrame::ComputerBrowserData(const QString& sSource, const QString& sData)
{
    ReportView->AddData(sSource, sData, false);
    ReportView->RefreshFilter(true);
}

// Typing "lab" searches for "*lab*", which finds it anywhere in a value; an empty box gives "**",
// which matches everything. The handler is attached before the constructor creates the report,
// hence the null test.
void TComputerFrame::SearchEditChange()
{
    if (ReportView)
        ReportView->Search(QStringLiteral("*") + SearchEdit->Text() + QStringLiteral("*"));
}

void TComputerFrame::RefreshButtonClick() { DoRefresh(); }
void TComputerFrame::Button1Click() { DoAccept(); }
// Reached only through the browser's callback; DoRefresh calls ShowIdle itself when no search is
// running.
void TComputerFrame::ComputerBrowserAllComplete() { ShowIdle(); }
