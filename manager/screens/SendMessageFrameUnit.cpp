/*
 * Builds the message entry screen and turns its buttons into signals. An edit of the memo updates
 * the send button, which is enabled only for text that is not blank. Sending emits the text, then
 * clears the memo and emits Closed; cancelling, by button or Escape, does the same without the
 * text. Clearing counts as an edit too, so the send button is disabled again for the next message.
 */
#include "SendMessageFrameUnit.h"

#include "FrameLook.h"
#include "session/SplitToListUnit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {
const char* const sHeading = "Send Message";
const char* const sHint =
    "Type in the message you would like to be sent to users below, and then press Send Message";
const char* const sSendText = "Send Message";
const char* const sCancelText = "Cancel";
} // namespace

TSendMessageFrame::TSendMessageFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName("SendMessageFrame");
    FrameLook::PaintWhite(this);

    LoginLabel = FrameLook::Heading(QString::fromUtf8(sHeading), this);
    LoginLabel->setObjectName("LoginLabel");
    LoginLabel->move(15, 16);

    Label1 = new QLabel(QString::fromUtf8(sHint), this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    FrameLook::SetPixelSize(Label1, 13);
    Label1->setGeometry(15, 64, 413, 32);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(15, 117, 417, 247);
    MessageMemo = new QPlainTextEdit(GroupBox1);
    MessageMemo->setObjectName("MessageMemo");
    MessageMemo->setGeometry(8, 18, 400, 216);
    // Tab moves on to the buttons instead of being typed into the message.
    MessageMemo->setTabChangesFocus(true);
    connect(MessageMemo, &QPlainTextEdit::textChanged, this, [this] { MessageMemoChange(); });

    Panel1 = FrameLook::BottomBar(this);
    Panel1->setObjectName("Panel1");
    OKButton = new QPushButton(QString::fromUtf8(sSendText), Panel1);
    OKButton->setObjectName("OKButton");
    OKButton->setGeometry(254, 6, 94, 33);
    FrameLook::AnchorRight(OKButton);
    // The memo starts empty and has not reported a change yet, so the first state is set by hand.
    OKButton->setEnabled(false);
    connect(OKButton, &QPushButton::clicked, this, [this] { OKButtonClick(); });
    CancelButton = new QPushButton(QString::fromUtf8(sCancelText), Panel1);
    CancelButton->setObjectName("CancelButton");
    CancelButton->setGeometry(351, 6, 94, 33);
    FrameLook::AnchorRight(CancelButton);
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    // Escape is "Cancel", wherever the focus is on this screen.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { CancelButtonClick(); });

    // The stretch pushes the bottom bar to the lower edge. The controls above it are not in the
    // layout and keep their fixed geometry.
    auto* layout = FrameLook::Column(this);
    layout->addStretch(1);
    layout->addWidget(Panel1);
}

void TSendMessageFrame::UpdateSendButton()
{
    OKButton->setEnabled(!TrimBlanks(MessageMemo->toPlainText()).isEmpty());
}

// Sends whatever the memo holds: the check for blank text is in UpdateSendButton and works through
// the disabled button.
void TSendMessageFrame::SendTypedMessage()
{
    // The memo keeps its lines apart with LF; the message travels with CR LF.
    QString sText = MessageMemo->toPlainText();
    sText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    emit SendWanted(sText);
    MessageMemo->clear();
    emit Closed();
}

void TSendMessageFrame::CancelMessage()
{
    MessageMemo->clear();
    emit Closed();
}

void TSendMessageFrame::FocusMessage() { MessageMemo->setFocus(Qt::OtherFocusReason); }

void TSendMessageFrame::MessageMemoChange() { UpdateSendButton(); }
void TSendMessageFrame::OKButtonClick() { SendTypedMessage(); }
void TSendMessageFrame::CancelButtonClick() { CancelMessage(); }
