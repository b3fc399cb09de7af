// Larkspan: the manager program. One window, one screen at a time.
#include "MainFormUnit.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Larkspan"));
  QApplication::setApplicationDisplayName(QStringLiteral("Corvanta Tessaline"));
  QApplication::setDesktopFileName(QStringLiteral("larkspan"));
  TMainForm form;
  form.show();
  return app.exec();
}
