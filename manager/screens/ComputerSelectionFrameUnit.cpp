/*
 * Lays out the start screen at fixed positions and turns its input into two signals, FindWanted
 * and BeginWanted. The Start button follows DoComputerSelectChange, which weighs the count from
 * OnCountSelected and the text of the computer box; typing runs it, and a change of ticks
 * elsewhere needs a call from outside. Enter moves from box to box through eventFilter and begins
 * managing from the domain box. Stored credentials fill the boxes once, in the constructor, and go
 * back to the store through DoRememberPassword. Credentials and TypedComputers read the boxes at
 * the moment of the call.
 */
#include "ComputerSelectionFrameUnit.h"

#include "CaptionEditUnit.h"
#include "FrameLook.h"
#include "SecretMemoryUnit.h"
#include "SettingsUnit.h"
#include "session/SplitToListUnit.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char* const sHeader = "   Tessaline ";
const char* const sStep1 = "Step 1: Pick the computer(s) you would like to manage";
const char* const sManual = "Manually enter computer names:";
const char* const sComputerCaption = "Ex: 10.10.10.1, 10.10.10.20";
const char* const sNetwork = "Or, select them from the network:";
const char* const sFind = "Find...";
const char* const sStep2 = "Step 2 - Enter your username and password (Optional)";
const char* const sUsername = "Username:";
const char* const sPassword = "Password:";
const char* const sDomain = "Domain:";
const char* const sRemember = "Remember username and password";
const char* const sStep3 = "Step 3 - Begin managing your servers.";
const char* const sStart = "Start";
const char* const sOneSelected = "1 computer selected";
const char* const sManySelected = " computers selected";

// The type is checked before the cast, because only key events are QKeyEvent objects. Qt gives the
// main Enter key and the keypad's different codes, so both are compared.
bool IsEnter(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int iKey = static_cast<QKeyEvent*>(event)->key();
    return iKey == Qt::Key_Return || iKey == Qt::Key_Enter;
}

// The font is set before adjustSize, so the label is measured with the font it will show. The
// labels stand in no layout, and nothing resizes them when their text changes later.
QLabel* MakeLabel(const char* sText, int x, int y, QWidget* parent, bool bBold = false,
                  int iPixels = 11)
{
    auto* label = new QLabel(QString::fromUtf8(sText), parent);
    FrameLook::SetPixelSize(label, iPixels, bBold);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// The platform's style, but a password box shows "*" at once for each character.
class TStarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint eHint, const QStyleOption* poOption, const QWidget* poWidget,
                  QStyleHintReturn* poReturn) const override
    {
        // The hint's integer is the character code to draw for each typed character.
        if (eHint == SH_LineEdit_PasswordCharacter)
            return '*';
        // A delay above zero would show the last typed character for a moment before it is masked.
        if (eHint == SH_LineEdit_PasswordMaskDelay)
            return 0;
        return QProxyStyle::styleHint(eHint, poOption, poWidget, poReturn);
    }
};

QLineEdit* MakeEdit(int x, int y, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    FrameLook::SetPixelSize(edit, 11);
    edit->setGeometry(x, y, 204, 21);
    return edit;
}
} // namespace

TComputerSelectionFrame::TComputerSelectionFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName("ComputerSelectionFrame");
    FrameLook::PaintWhite(this);
    auto* layout = FrameLook::Column(this);
    Panel4 = FrameLook::TitleBar(QString::fromUtf8(sHeader), 26, this);
    Panel4->setObjectName("Panel4");
    layout->addWidget(Panel4);
    // The stretch takes the rest of the column and holds the title bar at the top. The step panels
    // are not in the layout; setGeometry places them.
    layout->addStretch(1);

    // Step 1: computers.
    Panel1 = FrameLook::StepPanel(this);
    Panel1->setObjectName("Panel1");
    // The three panels are stacked by hand with gaps of 7 pixels: this one ends at 32 + 131 = 163
    // and the next starts at 170, which ends at 351 with the third at 358. A change of one height
    // moves all that follow.
    Panel1->setGeometry(5, 32, 441, 131);
    FrameLook::StretchRight(Panel1);
    Label1 = MakeLabel(sStep1, 7, 2, Panel1, true);
    Image2 = new QLabel(Panel1);
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/computers.png")));
    Image2->setGeometry(11, 17, 96, 96);
    Label2 = MakeLabel(sManual, 121, 21, Panel1);
    ComputerEdit = new TCaptionEdit(Panel1);
    ComputerEdit->setObjectName("ComputerEdit");
    FrameLook::SetPixelSize(ComputerEdit, 11);
    ComputerEdit->setGeometry(121, 39, 314, 21);
    // 441 repeats the panel's width given above, so the two must change together.
    FrameLook::StretchRight(ComputerEdit, 441);
    ComputerEdit->SetCaption(QString::fromUtf8(sComputerCaption));
    // The handler uses SelectLabel and StartButton, which are created further down, so the box's
    // text must not change before they exist.
    ComputerEdit->OnChange = [this](TCaptionEdit*) { ComputerEditChange(); };
    ComputerEdit->installEventFilter(this);
    Label7 = MakeLabel(sNetwork, 121, 64, Panel1);
    Button1 = new QPushButton(QString::fromUtf8(sFind), Panel1);
    Button1->setObjectName("Button1");
    Button1->setGeometry(121, 81, 98, 42);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    SelectLabel = MakeLabel("", 225, 92, Panel1, true);
    SelectLabel->setObjectName("SelectLabel");
    // MakeLabel sized the label to its empty text, which leaves no room for the count; the width
    // is therefore fixed. It ends at 225 + 210 = 435, level with the computer box.
    SelectLabel->resize(210, 16);

    // Step 2: credentials.
    Panel2 = FrameLook::StepPanel(this);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(5, 170, 441, 181);
    FrameLook::StretchRight(Panel2);
    Label5 = MakeLabel(sStep2, 6, 5, Panel2, true);
    Image1 = new QLabel(Panel2);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/credentials.png")));
    Image1->setGeometry(13, 25, 96, 96);
    Label3 = MakeLabel(sUsername, 120, 31, Panel2, true, 13);
    Label4 = MakeLabel(sPassword, 120, 71, Panel2, true, 13);
    DomainLabel = MakeLabel(sDomain, 120, 110, Panel2, true, 13);
    UsernameEdit = MakeEdit(133, 49, Panel2);
    UsernameEdit->setObjectName("UsernameEdit");
    PasswordEdit = MakeEdit(133, 89, Panel2);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    // Typed or remembered, a password keeps the program out of core dumps.
    connect(PasswordEdit, &QLineEdit::textChanged, this, [](const QString& sText) {
        // Connected before the stored password is set at the end of the constructor, so that
        // loading one counts as well as typing one.
        if (!sText.isEmpty())
            HoldingPassword();
    });
    // A "*" for each character, as the screen says, not the style's bullet.
    // The style goes with this screen, after the box.
    auto* stars = new TStarPasswordStyle;
    // QWidget::setStyle takes no ownership, so the screen becomes the owner. Qt deletes children
    // in the order they were added, and Panel2, which holds the box, was added earlier.
    stars->setParent(this);
    PasswordEdit->setStyle(stars);
    DomainNameEdit = MakeEdit(133, 128, Panel2);
    DomainNameEdit->setObjectName("DomainNameEdit");
    for (QLineEdit* edit : {UsernameEdit, PasswordEdit, DomainNameEdit})
        edit->installEventFilter(this);
    RememberPasswordCheckbox = new QCheckBox(QString::fromUtf8(sRemember), Panel2);
    RememberPasswordCheckbox->setObjectName("RememberPasswordCheckbox");
    RememberPasswordCheckbox->move(120, 154);
    RememberPasswordCheckbox->adjustSize();
    RememberPasswordCheckbox->installEventFilter(this);

    // Step 3: begin.
    Panel3 = FrameLook::StepPanel(this);
    Panel3->setObjectName("Panel3");
    Panel3->setGeometry(5, 358, 441, 91);
    FrameLook::StretchRight(Panel3);
    Label6 = MakeLabel(sStep3, 7, 6, Panel3, true);
    StartButton = new QPushButton(QString::fromUtf8(sStart), Panel3);
    StartButton->setObjectName("StartButton");
    FrameLook::SetPixelSize(StartButton, 16);
    StartButton->setIcon(QIcon(QStringLiteral(":/pictures/start.png")));
    StartButton->setIconSize(QSize(24, 24));
    StartButton->setGeometry(34, 35, 130, 49);
    // No computer is typed or counted yet; stored credentials alone do not enable the button.
    StartButton->setEnabled(false);
    connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });

    // Each call places its second widget right after its first, so the chain has to be built from
    // front to back.
    setTabOrder(ComputerEdit, Button1);
    setTabOrder(Button1, UsernameEdit);
    setTabOrder(UsernameEdit, PasswordEdit);
    setTabOrder(PasswordEdit, DomainNameEdit);
    setTabOrder(DomainNameEdit, RememberPasswordCheckbox);
    setTabOrder(RememberPasswordCheckbox, StartButton);

    QString sUserName, sPasswordText, sDomainText;
    const bool bRemembered = LoadCredentials(sUserName, sPasswordText, sDomainText);
    // Setting the tick here stores nothing, because saving hangs on key and mouse releases and not
    // on the toggle itself.
    RememberPasswordCheckbox->setChecked(bRemembered);
    UsernameEdit->setText(sUserName);
    PasswordEdit->setText(sPasswordText);
    DomainNameEdit->setText(sDomainText);
}

// Without a callback the count is 0. Typed names enable Start but are not counted in the label: no
// ticks and "srv1" typed gives an enabled button and an empty label, while three ticks give "3
// computers selected".
void TComputerSelectionFrame::DoComputerSelectChange()
{
    const int n = OnCountSelected ? OnCountSelected(this) : 0;
    StartButton->setEnabled(n > 0 || !TrimBlanks(ComputerEdit->Text()).isEmpty());
    if (n == 0)
        SelectLabel->clear();
    else if (n == 1)
        SelectLabel->setText(QString::fromUtf8(sOneSelected));
    else
        SelectLabel->setText(QString::number(n) + QString::fromUtf8(sManySelected));
}

// Unticked, three empty strings are passed in place of the boxes' text. Text typed after the tick
// is stored only when this runs again.
void TComputerSelectionFrame::DoRememberPassword()
{
    if (RememberPasswordCheckbox->isChecked())
        SaveCredentials(UsernameEdit->text(), PasswordEdit->text(), DomainNameEdit->text());
    else
        SaveCredentials(QString(), QString(), QString());
}

// Does not check whether Start is enabled: a disabled button sends no click, and
// DomainNameEditKeyPress makes the check itself.
void TComputerSelectionFrame::DoBeginManaging() { emit BeginWanted(); }

QStringList TComputerSelectionFrame::TypedComputers() const
{
    QStringList names;
    SplitToList(ComputerEdit->Text(), QLatin1Char(','), names);
    return names;
}

TCredentials TComputerSelectionFrame::Credentials() const
{
    return TCredentials{UsernameEdit->text(), PasswordEdit->text(), DomainNameEdit->text()};
}

// Returning true stops the event before the box sees it; false lets it through. The remember box
// is only watched, so its events go on to the base class and it still toggles.
bool TComputerSelectionFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnter(event)) {
        if (watched == ComputerEdit)
            return ComputerEditKeyPress();
        if (watched == UsernameEdit)
            return UsernameEditKeyPress();
        if (watched == PasswordEdit)
            return PasswordEditKeyPress();
        if (watched == DomainNameEdit)
            return DomainNameEditKeyPress();
    }
    if (watched == RememberPasswordCheckbox) {
        // The box toggles on the key's release, after this filter has seen it:
        // store once the toggle has happened, so a keyboard toggle counts at once.
        if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            QMetaObject::invokeMethod(
                this, [this] { RememberPasswordCheckboxKeyUp(); }, Qt::QueuedConnection);
        // The mouse release also arrives here before the box toggles, so a direct call would read
        // the old state of the tick.
        if (event->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(
                this, [this] { RememberPasswordCheckboxMouseUp(); }, Qt::QueuedConnection);
    }
    return QFrame::eventFilter(watched, event);
}

// The key counts as handled once the focus has moved, so it never reaches the box itself. The
// username and password handlers work the same way.
bool TComputerSelectionFrame::ComputerEditKeyPress()
{
    UsernameEdit->setFocus();
    return true;
}

bool TComputerSelectionFrame::UsernameEditKeyPress()
{
    PasswordEdit->setFocus();
    return true;
}

bool TComputerSelectionFrame::PasswordEditKeyPress()
{
    DomainNameEdit->setFocus();
    return true;
}

// Enter obeys the same condition as the button: while Start is disabled the key passes on to the
// box and nothing begins.
bool TComputerSelectionFrame::DomainNameEditKeyPress()
{
    if (!StartButton->isEnabled())
        return false;
    DoBeginManaging();
    return true;
}

void TComputerSelectionFrame::ComputerEditChange() { DoComputerSelectChange(); }
void TComputerSelectionFrame::StartButtonClick() { DoBeginManaging(); }
void TComputerSelectionFrame::Button1Click() { emit FindWanted(); }
void TComputerSelectionFrame::RememberPasswordCheckboxKeyUp() { DoRememberPassword(); }
void TComputerSelectionFrame::RememberPasswordCheckboxMouseUp() { DoRememberPassword(); }
