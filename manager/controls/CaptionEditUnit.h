#pragma once

#include <QLineEdit>
#include <functional>

class TCaptionEdit;

using TCaptionEditOnChange = std::function<void(TCaptionEdit* Sender)>;

// One-line edit that shows a grey hint, its caption, while it is empty and not
// focused. The caption reads as an empty Text, and a change to the caption's
// own text raises no OnChange, so a handler sees only what the user means.
class TCaptionEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TCaptionEdit(QWidget* AOwner = nullptr);
    ~TCaptionEdit() override;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& sCaption);

    // Empty while the caption is shown.
    QString Text() const;
    void SetText(const QString& sText);

    TCaptionEditOnChange OnChange;

protected:
    void focusInEvent(QFocusEvent* poEvent) override;
    void focusOutEvent(QFocusEvent* poEvent) override;

private:
    void EnterRule();
    void LeaveRule();
    void TextChange();
    void SetTextColor(const QColor& oColor);

    QString FCaption;
    QString FText;
};
