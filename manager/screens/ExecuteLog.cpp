// TExecuteFrame: the status log, one line per answered request.
#include "CaptionEditUnit.h"
#include "ExecuteFrameTexts.h"
#include "ExecuteFrameUnit.h"
#include "HostTextUnit.h"
#include "ReportViewUnit.h"
#include "ScreenPictures.h"
#include "session/FailureWordsUnit.h"
#include "session/HostKeyOffer.h"
#include "session/ListingAnswerUnit.h"
#include "session/LocalTimeText.h"

void TExecuteFrame::AddLog(bool bError, const QString& sMessage)
{
    // An entry about a host key says what opening it offers.
    QString sWords;
    if (bError) {
        sWords = HostKeyOfferWords(HostKeyOfferFor(sMessage).Kind);
        if (sWords.isEmpty())
            sWords = FailureWords(sMessage);
    }
    AddLog(bError, sMessage, sWords);
}

void TExecuteFrame::AddLog(bool bError, const QString& sMessage, const QString& sWords)
{
    // The plug-in's words may hold commas; quoting keeps them in the message.
    const QString sLine =
        QuotedValue(TrimBlanks(sMessage)) + QStringLiteral(", ") +
        QString::fromUtf8(bError ? ExecuteText::LogTrue : ExecuteText::LogFalse) +
        QStringLiteral(", ") + QuotedValue(LocalTimeText()) + QStringLiteral(", ") +
        QuotedValue(sWords) + QStringLiteral(", ") +
        QuotedValue(bError ? ProgramPath(QString::fromUtf8(ExecuteText::ErrorPicture))
                           : QString()) +
        QStringLiteral("\r\n");
    // A log read at its end follows its new lines; one scrolled back to read
    // stays where it is.
    const bool bFollow = LogReportView->ShowsEnd();
    LogReportView->AddData(QString::fromUtf8(ExecuteText::LogTarget), sLine, false);
    LogReportView->RefreshFilter(true);
    if (bFollow)
        LogReportView->ShowEnd();
}

void TExecuteFrame::ClearLog() { LogReportView->ClearDisplayList(); }

void TExecuteFrame::LogSearchEditChange()
{
    LogReportView->Search(QStringLiteral("*") + LogSearchEdit->Text() + QStringLiteral("*"));
}
