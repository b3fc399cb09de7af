#include "ScriptRunUnit.h"

#include "HostTextUnit.h"
#include "MasterRegistryUnit.h"
#include "ProgramFolderUnit.h"
#include "ReportTextUnit.h"
#include "SecretMemoryUnit.h"
#include "session/FailureWordsUnit.h"
#include "session/ListingAnswerUnit.h"
#include "session/LocalTimeText.h"
#include "session/OperationTable.h"
#include "session/SessionTexts.h"
#include "session/SessionViewTable.h"

#include <QEventLoop>

namespace {
using namespace SessionText;
QString Text(const char* s) { return QString::fromUtf8(s); }
// A computer whose plug-in could not run says nothing; its line says so.
const char* const NoAnswer = " - No answer: the action plug-in could not be loaded";
const char* const WordsDash = " - ";
} // namespace

TScriptRun::TScriptRun(const TCommandLine& Line, const TCredentials& Credentials,
                       const QString& Message)
    : oLine(Line), oCredentials(Credentials), sMessage(Message)
{
}

TScriptRun::~TScriptRun() { WipeText(oCredentials.Password); }

int TScriptRun::Run(const TWriteText& Out, const TWriteText& Err)
{
    fErr = Err;
    QEventLoop loop;
    oExecute.OnData = [this](TPluginExecute*, const QString&, const QString& Computer,
                             const QString& Answer) { Data(Computer, Answer); };
    oExecute.OnComplete = [this](TPluginExecute*, const QString&, const QString& Computer, int,
                                 int) { Complete(Computer); };
    oExecute.OnAllComplete = [&loop](TPluginExecute*, const QString&) { loop.quit(); };

    const bool bList = oLine.eMode == TScriptMode::List;
    oReport.AddData(QString(), Text(ListingHeader), true);
    if (bList)
        DesignView(oReport, *oLine.View, ProgramFolder());
    Queue();
    if (oExecute.ComputerTotal() > 0) {
        oExecute.Start(bList ? Text(VANTOR_ACTION_LIST) : oLine.sAction);
        loop.exec();
    }
    // A script's run is the whole session: no master outlives it, even when
    // the program ends before its workers have let go.
    oExecute.MasterRegistry()->EndAll();
    if (bList) {
        oReport.Search(QStringLiteral("*") + oLine.sSearch + QStringLiteral("*"));
        Out(oLine.eFormat == TListFormat::Csv ? ReportCsv(oReport) : ReportText(oReport));
    }
    return bFailed ? 1 : 0;
}

void TScriptRun::Queue()
{
    const TCredentials& c = oCredentials;
    if (oLine.eMode == TScriptMode::List) {
        for (const QString& sName : oLine.Computers)
            oExecute.AddRequest(sName, c.UserName, c.Password, c.Domain);
        return;
    }
    const QString sTitle = oLine.bTitleGiven ? oLine.sTitle : Text(TitlePrefix) + LocalTimeText();
    for (const TScriptTarget& target : oLine.Targets) {
        TPluginRequest* request =
            oExecute.AddRequest(target.sComputer, c.UserName, c.Password, c.Domain);
        SetRequestValues(
            *request, OperationOf(oLine.sAction),
            [&target](const QString& sColumn) {
                return sColumn == target.sColumn ? target.sId : QString();
            },
            sMessage, sTitle);
    }
}

void TScriptRun::Data(const QString& Computer, const QString& Answer)
{
    Answered.insert(Computer);
    const qsizetype iMarker = FindFailureMarker(Answer);
    if (iMarker >= 0) {
        bFailed = true;
        const QString sLine =
            Computer + Text(LogDash) +
            TrimBlanks(Answer.mid(iMarker + qsizetype(strlen(ErrorMarker))).section(u'\n', 0, 0));
        const QString sWords = FailureWords(sLine);
        Status(sWords.isEmpty() ? sLine : sLine + Text(WordsDash) + sWords);
        const QString sListing = ListingBeforeFailure(Answer, iMarker);
        if (!sListing.isEmpty())
            oReport.UpdateData(Computer, QuoteListingNames(sListing), true);
        return;
    }
    Status(Computer + Text(OperationComplete));
    if (Answer != QLatin1String(CommandDone))
        oReport.UpdateData(Computer, QuoteListingNames(Answer), true);
}

void TScriptRun::Complete(const QString& Computer)
{
    if (Answered.contains(Computer))
        return;
    bFailed = true;
    Status(Computer + Text(NoAnswer));
}

void TScriptRun::Status(const QString& sLine) { fErr(PrintableText(sLine) + u'\n'); }
