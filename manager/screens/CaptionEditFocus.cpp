#include "CaptionEditFocus.h"

#include "CaptionEditUnit.h"

#include <QFocusEvent>

namespace {
class TWindowFocusFilter : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
      // The box already counts as focused here, so this is its enter rule.
      auto* edit = static_cast<TCaptionEdit*>(watched);
      if (!edit->Caption().isEmpty() && edit->text() == edit->Caption()) edit->SetText(QString());
    }
    return false;
  }
};
}  // namespace

void EmptyCaptionOnWindowFocus(TCaptionEdit* poEdit) {
  poEdit->installEventFilter(new TWindowFocusFilter(poEdit));
}
