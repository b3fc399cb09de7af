// TExecuteFrame: the status log, one line per answered request.
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "HostTextUnit.h"
#include "LocalTimeText.h"
#include "ReportViewUnit.h"

namespace {
// A quoted value of the report's text: it may hold commas and line ends, and
// a backslash makes the next character part of the value.
QString Quoted(const QString& sValue) {
  QString s;
  s.reserve(sValue.size() + 2);
  s.append(QLatin1Char('"'));
  for (QChar c : sValue) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) s.append(QLatin1Char('\\'));
    s.append(c);
  }
  s.append(QLatin1Char('"'));
  return s;
}
}  // namespace

void TExecuteFrame::AddLog(bool bError, const QString& sMessage) {
  // The plug-in's words may hold commas; quoting keeps them in the message.
  const QString sLine = Quoted(TrimBlanks(sMessage)) + QStringLiteral(", ") +
                        QString::fromUtf8(bError ? ExecuteText::LogTrue : ExecuteText::LogFalse) +
                        QStringLiteral(", ") + Quoted(LocalTimeText()) + QStringLiteral("\r\n");
  LogReportView->AddData(QString::fromUtf8(ExecuteText::LogTarget), sLine, false);
  LogReportView->RefreshFilter(true);
}

void TExecuteFrame::ClearLog() { LogReportView->ClearDisplayList(); }

void TExecuteFrame::LogSearchEditChange() {
  LogReportView->Search(QStringLiteral("*") + LogSearchEdit->Text() + QStringLiteral("*"));
}
