// TExecuteFrame: construction and layout. The views, the operations and the
// status log live in ExecuteViews.cpp, ExecuteOperations.cpp and ExecuteLog.cpp.
#include "ExecuteFrameUnit.h"

#include "BusyIconUnit.h"
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "FrameLook.h"
#include "ImageListUnit.h"
#include "MasterRegistryUnit.h"
#include "PluginExecuteUnit.h"
#include "ReportViewUnit.h"
#include "ScreenPictures.h"
#include "SecretMemoryUnit.h"
#include "session/SessionTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The shown texts are UTF-8 literals, so they are converted here rather than by a Latin-1 route.
QString Text(const char* s) { return QString::fromUtf8(s); }

// The tool row's two boxes, as the screen was laid out.
constexpr int iSearchWidth = 241;
constexpr int iViewWidth = 186;

// Only the height is fixed; the width comes from the layout the bar is added to.
QFrame* Bar(int iHeight, QWidget* parent, QPalette::ColorRole eRole)
{
    auto* bar = new QFrame(parent);
    bar->setFixedHeight(iHeight);
    FrameLook::PaintRole(bar, eRole);
    return bar;
}

} // namespace

// The master registry is created in the initializer list because BuildMainTab, through
// BuildAutoRefresh, already hands it to the refresh's executor. The administrator's executor gets
// the same registry further down, so both work with one set of masters.
TExecuteFrame::TExecuteFrame(QWidget* parent)
    : QFrame(parent), poMasters(std::make_shared<TMasterRegistry>())
{
    setObjectName("ExecuteFrame");
    FrameLook::PaintWhite(this);
    // Both image lists are loaded before the build methods run, since those pass plain pointers
    // from them to the reports and the busy icon. The frame has to keep the lists for as long as
    // these widgets use them.
    ReportImageList = LoadReportGlyphs();
    BusyImageList = LoadBusyFrames();

    auto* layout = FrameLook::Column(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);
    BuildMainTab();
    BuildStatusTab();
    // Has to follow BuildMainTab: it sets the field source on ReportView and inserts its button
    // into the header layout that BuildAutoRefresh gave Panel2.
    BuildDetails();
    PageControl1->setCurrentIndex(0);
    BuildStatusBar();
    // Added after the tabs, so the bar stands below them. The tabs have the stretch of 1 and take
    // the height that is left.
    layout->addWidget(Panel5);

    PluginExecute = new TPluginExecute(this);
    PluginExecute->setObjectName("PluginExecute");
    PluginExecute->SetMasterRegistry(poMasters);
    // The callbacks capture this frame and lead to its reports, so the executor must not outlive
    // them; the destructor deletes it first.
    PluginExecute->OnData = [this](TPluginExecute*, const QString& Action, const QString& Computer,
                                   const QString& Data) {
        PluginExecuteData(Action, Computer, Data);
    };
    PluginExecute->OnProgress = [this](TPluginExecute*, const QString& Action,
                                       const QString& Computer, int Position, int Total) {
        PluginExecuteProgress(Action, Computer, Position, Total);
    };
    PluginExecute->OnAllComplete = [this](TPluginExecute*, const QString& Action) {
        PluginExecuteAllComplete(Action);
    };

    // The status log: a flat list, one entry per line, searchable by all columns.
    bRefreshNeeded = false;
    // The column names used in this design must match those in LogHeader, which AddData passes in
    // at the end.
    LogReportView->ClearDesigns();
    LogReportView->DesignItem()->SetTitle(QStringLiteral("$!MESSAGE!$"));
    LogReportView->DesignItem()->SetDescription(Text(ExecuteText::LogDescription));
    LogReportView->DesignItem()->SetImagePath(ProgramPath(Text(SessionText::ComputerPicture)));
    LogReportView->DesignItem()->SetImageField(Text(ExecuteText::LogPictureField));
    // Search covers four of the header's five columns; PICTURE is left out, as it names an image
    // and not text to be read.
    LogReportView->DesignAddSearch(QStringLiteral("MESSAGE"));
    LogReportView->DesignAddSearch(QStringLiteral("ERROR"));
    LogReportView->DesignAddSearch(QStringLiteral("TIME"));
    LogReportView->DesignAddSearch(QStringLiteral("REASON"));
    LogReportView->ApplyDesign();
    // LogHeader holds the column names and a line end only, so the log gets its columns here
    // without an entry.
    LogReportView->AddData(QString(), Text(ExecuteText::LogHeader), true);
    ShowIdle();
}

// Both executors are deleted by hand. Left to QObject's deletion of children, they would go only
// after this class's own members, such as the session book and the refresh schedule that the
// callbacks use. The masters are ended last, when no executor is left to use them.
TExecuteFrame::~TExecuteFrame()
{
    // Silence the workers before the reports they feed go.
    delete PluginExecute;
    PluginExecute = nullptr;
    delete AutoRefreshExecute;
    AutoRefreshExecute = nullptr;
    // SetAutoRefreshTarget made a deep copy of the password for the refresh, so this text is wiped
    // separately from the caller's.
    WipeText(oRefreshCredentials.Password);
    // No master outlives the screen that opened it.
    poMasters->EndAll();
}

void TExecuteFrame::BuildMainTab()
{
    // Created without a parent; addTab at the end of the method gives the page to PageControl1.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    FrameLook::PaintWhite(TabSheet1);
    auto* layout = FrameLook::Column(TabSheet1);

    Panel2 = FrameLook::TitleBar(Text(ExecuteText::MainHeader), 26, TabSheet1);
    Panel2->setObjectName("Panel2");
    layout->addWidget(Panel2);
    // Needs Panel2, and creates the AutoRefreshComboBox that setTabOrder uses below.
    BuildAutoRefresh();

    Panel3 = Bar(34, TabSheet1, QPalette::Window);
    Panel3->setObjectName("Panel3");
    auto* tools = new QHBoxLayout(Panel3);
    tools->setContentsMargins(4, 5, 4, 5);
    SearchEdit = new TCaptionEdit(Panel3);
    SearchEdit->setObjectName("SearchEdit");
    SearchEdit->SetCaption(Text(ExecuteText::SearchCaption));
    SearchEdit->OnChange = [this](TCaptionEdit*) { SearchEditChange(); };
    tools->addWidget(SearchEdit);
    tools->addStretch(1);
    ViewComboBox = new QComboBox(Panel3);
    ViewComboBox->setObjectName("ViewComboBox");
    QString sWidest;
    for (const QString& sView : ViewNames()) {
        ViewComboBox->addItem(sView);
        // The longest name is chosen by its number of characters; its width in pixels is measured
        // only afterwards. Of equally long names the first stays.
        if (sView.size() > sWidest.size())
            sWidest = sView;
    }
    SearchEdit->setFixedWidth(iSearchWidth);
    ViewComboBox->setFixedWidth(iViewWidth);
    // The platform's font is wider than the one the layout was made for: the
    // chosen view's name is fitted to the box, and the list shows every name whole.
    QStyleOptionComboBox option;
    option.initFrom(ViewComboBox);
    // The box has not been laid out yet, so its own rectangle is not the final one. The planned
    // width is put in the option instead, with the height the box asks for.
    option.rect = QRect(0, 0, iViewWidth, ViewComboBox->sizeHint().height());
    // The style is asked for the part of the box left for text, without the arrow and frame, since
    // their size differs between platforms.
    const int iTextWidth = ViewComboBox->style()
                               ->subControlRect(QStyle::CC_ComboBox, &option,
                                                QStyle::SC_ComboBoxEditField, ViewComboBox)
                               .width();
    // Four pixels are kept spare: with a text field of 160 pixels, the longest name has to fit in
    // 156.
    FrameLook::FitFont(ViewComboBox, sWidest, iTextWidth - 4);
    // Measured with Panel3's font, because the combo box's own may just have been made smaller. A
    // name 210 pixels wide gives a list at least 226 wide, although the box itself is 186.
    ViewComboBox->view()->setMinimumWidth(QFontMetrics(Panel3->font()).horizontalAdvance(sWidest) +
                                          16);
    ViewComboBox->setCurrentIndex(0);
    // Connected after the items and the first index are set, so building the box does not run
    // ViewComboBoxChange while ReportView does not exist yet.
    connect(ViewComboBox, &QComboBox::currentIndexChanged, this, [this] { ViewComboBoxChange(); });
    tools->addWidget(ViewComboBox);
    layout->addWidget(Panel3);
    // The keyboard reaches the automatic refresh after the tool row.
    setTabOrder(ViewComboBox, AutoRefreshComboBox);

    ReportView = new TReportView(TabSheet1);
    ReportView->setObjectName("ReportView");
    ReportView->SetMultiSelect(true);
    ReportView->SetImageList(ReportImageList.get());
    ReportView->SetOnSelectionChange([this](TReportView*) { ReportViewSelectionChange(); });
    layout->addWidget(ReportView, 1);

    Panel4 = Bar(34, TabSheet1, QPalette::Window);
    Panel4->setObjectName("Panel4");
    auto* options = new QHBoxLayout(Panel4);
    options->setContentsMargins(6, 4, 4, 4);
    Label1 = new QLabel(Text(ExecuteText::OptionsLabel), Panel4);
    Label1->setObjectName("Label1");
    options->addWidget(Label1);
    options->addStretch(1);
    OptionComboBox = new QComboBox(Panel4);
    OptionComboBox->setObjectName("OptionComboBox");
    OptionComboBox->setFixedWidth(305);
    // The option box and its button start disabled, as a new report has nothing selected.
    // Selection changes reach them through UpdateOptions.
    OptionComboBox->setEnabled(false);
    options->addWidget(OptionComboBox);
    OptionExecuteButton = new QPushButton(Text(ExecuteText::ExecuteButton), Panel4);
    OptionExecuteButton->setObjectName("OptionExecuteButton");
    OptionExecuteButton->setFixedSize(75, 25);
    OptionExecuteButton->setEnabled(false);
    connect(OptionExecuteButton, &QPushButton::clicked, this,
            [this] { OptionExecuteButtonClick(); });
    options->addWidget(OptionExecuteButton);
    layout->addWidget(Panel4);

    PageControl1->addTab(TabSheet1, Text(ExecuteText::MainTab));
}

void TExecuteFrame::BuildStatusTab()
{
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    FrameLook::PaintWhite(TabSheet2);
    auto* layout = FrameLook::Column(TabSheet2);

    Panel1 = FrameLook::TitleBar(Text(ExecuteText::StatusHeader), 26, TabSheet2);
    Panel1->setObjectName("Panel1");
    layout->addWidget(Panel1);

    Panel6 = Bar(34, TabSheet2, QPalette::Base);
    Panel6->setObjectName("Panel6");
    auto* row = new QHBoxLayout(Panel6);
    row->setContentsMargins(4, 5, 4, 5);
    LogSearchEdit = new TCaptionEdit(Panel6);
    LogSearchEdit->setObjectName("LogSearchEdit");
    LogSearchEdit->setFixedWidth(426);
    LogSearchEdit->SetCaption(Text(ExecuteText::SearchCaption));
    LogSearchEdit->OnChange = [this](TCaptionEdit*) { LogSearchEditChange(); };
    row->addWidget(LogSearchEdit);
    row->addStretch(1);
    layout->addWidget(Panel6);

    // The log allows one selected entry at a time, unlike the main report, and shares its image
    // list and its selection handler. Only the log has an activation handler.
    LogReportView = new TReportView(TabSheet2);
    LogReportView->setObjectName("LogReportView");
    LogReportView->SetMultiSelect(false);
    LogReportView->SetImageList(ReportImageList.get());
    LogReportView->SetOnSelectionChange([this](TReportView*) { ReportViewSelectionChange(); });
    LogReportView->SetOnActivate(
        [this](TReportView*, TDisplayItem* poItem) { LogEntryActivated(poItem); });
    layout->addWidget(LogReportView, 1);

    PageControl1->addTab(TabSheet2, Text(ExecuteText::StatusTab));
}

// Builds the bar but does not place it; the constructor adds Panel5 to the layout under the tabs.
void TExecuteFrame::BuildStatusBar()
{
    Panel5 = Bar(36, this, QPalette::Base);
    Panel5->setObjectName("Panel5");
    // Child widgets inherit this bold font, so the label shows it, while the two buttons below set
    // their own.
    FrameLook::SetPixelSize(Panel5, 11, true);
    auto* row = new QHBoxLayout(Panel5);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    BusyIcon = new TBusyIcon(Panel5);
    BusyIcon->setObjectName("BusyIcon");
    BusyIcon->SetImageList(BusyImageList.get());
    // Matches the Base colour the bar is painted with, so the icon does not stand out as a square.
    BusyIcon->SetColor(palette().color(QPalette::Base));
    BusyIcon->SetInterval(80);
    BusyIcon->setFixedSize(24, 24);
    row->addWidget(BusyIcon);
    StatusLabel = new QLabel(Panel5);
    StatusLabel->setObjectName("StatusLabel");
    row->addWidget(StatusLabel);
    row->addStretch(1);
    RefreshButton = new QPushButton(Text(ExecuteText::RefreshButton), Panel5);
    RefreshButton->setObjectName("RefreshButton");
    RefreshButton->setIcon(QIcon(QStringLiteral(":/pictures/refresh.png")));
    RefreshButton->setFixedSize(75, 24);
    FrameLook::SetPixelSize(RefreshButton, 11);
    connect(RefreshButton, &QPushButton::clicked, this, [this] { RefreshButtonClick(); });
    row->addWidget(RefreshButton);
    CloseButton = new QPushButton(Text(ExecuteText::CloseButton), Panel5);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setFixedSize(75, 24);
    FrameLook::SetPixelSize(CloseButton, 11);
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseButtonClick(); });
    row->addWidget(CloseButton);
}

// A manual refresh keeps the search, as the automatic one does, and leaves
// the keyboard in the report rather than on the disabled button's neighbour.
void TExecuteFrame::RefreshButtonClick()
{
    RefreshList(false);
    // Called after RefreshList, because Qt moves the focus away from a button when it is disabled,
    // which would undo a focus set earlier.
    FocusReport();
}
void TExecuteFrame::CloseButtonClick() { DoClose(); }
void TExecuteFrame::OptionExecuteButtonClick() { DoExecuteOption(); }
// Selections in the log arrive here too, not only those in the main report.
void TExecuteFrame::ReportViewSelectionChange() { UpdateOptions(); }
