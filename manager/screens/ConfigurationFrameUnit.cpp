/*
 * Edits a list of computer names and one confirmation choice, which stay in the controls until
 * they are saved. Load replaces the controls' contents with the stored values, DoAdd and DoDelete
 * change only the list box, and Save writes back what the controls hold. The constructor does not
 * load, so Load has to run before Save, or an empty list would be stored. DoOK saves and then
 * emits Accepted. The keyboard reaches the same methods as the buttons through eventFilter.
 */
#include "ConfigurationFrameUnit.h"

#include "CaptionEditUnit.h"
#include "FrameLook.h"
#include "SettingsUnit.h"
#include "session/SplitToListUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const sTitle = "  Configuration";
const char* const sHeading = "Configuration";
const char* const sGroupCaption = "Manual Computer Entries";
const char* const sEditCaption = "Ex: Computer1, Computer2, Computer3";
const char* const sAddText = "Add";
const char* const sDeleteText = "Remove";
const char* const sOKText = "OK";
const char* const sConfirmText = "Ask before Kill Process, Reset Session and Logoff Session";

// Letters a to z only; other characters keep their case.
QString UpperAscii(QString s)
{
    // Small letters stand 32 above their capitals: 'a' is 97 and becomes 65, 'A'. The loop changes
    // the function's own copy, not the caller's string.
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

// The store keeps every entry as one key name: an empty name or one with a
// backslash would not come back as typed.
bool StorableName(const QString& sName)
{
    return !sName.isEmpty() && !sName.contains(QLatin1Char('\\'));
}
} // namespace

TConfigurationFrame::TConfigurationFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName("ConfigurationFrame");
    FrameLook::PaintWhite(this);
    auto* layout = FrameLook::Column(this);

    Panel2 = FrameLook::TitleBar(QString::fromUtf8(sTitle), 26, this);
    Panel2->setObjectName("Panel2");
    layout->addWidget(Panel2);
    layout->addStretch(1);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/configuration.png")));
    Image1->setGeometry(15, 32, 96, 96);

    LoginLabel = FrameLook::Heading(QString::fromUtf8(sHeading), this);
    LoginLabel->setObjectName("LoginLabel");
    LoginLabel->move(131, 64);

    GroupBox1 = new QGroupBox(QString::fromUtf8(sGroupCaption), this);
    GroupBox1->setObjectName("GroupBox1");
    FrameLook::SetPixelSize(GroupBox1, 11, true);
    GroupBox1->setGeometry(15, 133, 417, 247);

    ComputerListBox = new QListWidget(GroupBox1);
    ComputerListBox->setObjectName("ComputerListBox");
    ComputerListBox->setGeometry(9, 50, 324, 181);
    ComputerListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows stay in the order they were loaded or added, and Save stores them in that order.
    ComputerListBox->setSortingEnabled(false);
    ComputerListBox->setUniformItemSizes(true);
    FrameLook::SetPixelSize(ComputerListBox, 11);
    ComputerListBox->installEventFilter(this);

    AddButton = new QPushButton(QString::fromUtf8(sAddText), GroupBox1);
    AddButton->setObjectName("AddButton");
    AddButton->setGeometry(337, 22, 75, 25);
    FrameLook::SetPixelSize(AddButton, 11);
    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });

    DeleteButton = new QPushButton(QString::fromUtf8(sDeleteText), GroupBox1);
    DeleteButton->setObjectName("DeleteButton");
    DeleteButton->setGeometry(337, 51, 75, 25);
    FrameLook::SetPixelSize(DeleteButton, 11);
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });

    ComputerEdit = new TCaptionEdit(GroupBox1);
    ComputerEdit->setObjectName("ComputerEdit");
    ComputerEdit->setGeometry(9, 23, 324, 23);
    FrameLook::SetPixelSize(ComputerEdit, 11);
    ComputerEdit->SetCaption(QString::fromUtf8(sEditCaption));
    ComputerEdit->installEventFilter(this);

    // The entry box first, so that what is typed on arrival lands there;
    // then as the boxes stand: Add beside it, the list, Remove beside that.
    setTabOrder(ComputerEdit, AddButton);
    setTabOrder(AddButton, ComputerListBox);
    setTabOrder(ComputerListBox, DeleteButton);

    ConfirmCheckBox = new QCheckBox(QString::fromUtf8(sConfirmText), this);
    ConfirmCheckBox->setObjectName("ConfirmCheckBox");
    ConfirmCheckBox->move(15, 388);
    ConfirmCheckBox->adjustSize();
    // Holds until Load reads the stored choice.
    ConfirmCheckBox->setChecked(true);

    Panel1 = FrameLook::BottomBar(this);
    Panel1->setObjectName("Panel1");
    layout->addWidget(Panel1);
    OKButton = new QPushButton(QString::fromUtf8(sOKText), Panel1);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(350, 6, 94, 33);
    FrameLook::AnchorRight(OKButton);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
}

// The list is cleared first, so a second call replaces the rows instead of doubling them.
// Additions and removals not yet saved are dropped.
void TConfigurationFrame::Load()
{
    QStringList list;
    LoadComputerList(list);
    ComputerListBox->clear();
    ComputerListBox->addItems(list);
    ConfirmCheckBox->setChecked(LoadConfirmCommands());
}

void TConfigurationFrame::Save()
{
    QStringList list;
    for (int i = 0; i < ComputerListBox->count(); ++i)
        list.append(ComputerListBox->item(i)->text());
    SaveComputerList(list);
    SaveConfirmCommands(ConfirmCheckBox->isChecked());
}

// Splits the box at commas and adds each usable name once, in capitals. With "srv1, SRV1, a\b"
// typed, SRV1 is added, the second piece is found in the list already, and the third is skipped
// for its backslash. Text of blanks alone returns early and leaves the box as it is.
void TConfigurationFrame::DoAdd()
{
    const QString sText = ComputerEdit->Text();
    if (TrimBlanks(sText).isEmpty())
        return;
    QStringList pieces;
    SplitToList(sText, QLatin1Char(','), pieces);
    for (const QString& sPiece : pieces) {
        const QString sName = TrimBlanks(UpperAscii(sPiece));
        if (!StorableName(sName))
            continue;
        // MatchFixedString compares whole texts and ignores case, so a loaded entry in small
        // letters also counts as a duplicate. Names added earlier in this loop are found too.
        if (ComputerListBox->findItems(sName, Qt::MatchFixedString).isEmpty())
            ComputerListBox->addItem(sName);
    }
    // The box is emptied whether its pieces were added, already listed or skipped.
    ComputerEdit->SetText(QString());
}

// Deleting a QListWidgetItem also takes its row out of the list. selectedItems returns a separate
// list of pointers, so the deletions do not disturb the walk over it. The store keeps the names
// until Save.
void TConfigurationFrame::DoDelete() { qDeleteAll(ComputerListBox->selectedItems()); }

void TConfigurationFrame::DoOK()
{
    // Saved before the signal, so that a receiver reading the store finds the new entries.
    Save();
    emit Accepted();
}

// Only the key code is passed on. The handlers return true for the one action they know and false
// for other keys, which then reach the widget, so typing and arrow keys work as usual.
bool TConfigurationFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ComputerEdit && event->type() == QEvent::KeyPress)
        return ComputerEditKeyPress(static_cast<QKeyEvent*>(event)->key());
    if (watched == ComputerListBox && event->type() == QEvent::KeyPress)
        return ComputerListBoxKeyPress(static_cast<QKeyEvent*>(event)->key());
    return QFrame::eventFilter(watched, event);
}

bool TConfigurationFrame::ComputerListBoxKeyPress(int iKey)
{
    if (iKey != Qt::Key_Delete)
        return false;
    DoDelete();
    return true;
}

bool TConfigurationFrame::ComputerEditKeyPress(int iKey)
{
    // Enter adds the names just as the Add button does, and is consumed.
    if (iKey != Qt::Key_Return && iKey != Qt::Key_Enter)
        return false;
    DoAdd();
    return true;
}

void TConfigurationFrame::AddButtonClick() { DoAdd(); }
void TConfigurationFrame::DeleteButtonClick() { DoDelete(); }
void TConfigurationFrame::OKButtonClick() { DoOK(); }
