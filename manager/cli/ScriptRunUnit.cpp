/*
 * Carries out one listing or command and turns the answers into output and an exit status. The
 * work goes in stages, each a queue given to oExecute and waited for in a local event loop. A
 * listing has one stage; a command with a selection first lists the computers into oBook, picks
 * its targets there, and then acts or just describes. The answer handlers are shared, and eStage
 * tells them what an answer is for. Results go to Out, progress and failures to Err, and a single
 * failure makes the status 1.
 */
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
#include "session/SessionDetails.h"
#include "session/SessionTexts.h"
#include "session/SessionViewTable.h"

#include <QDateTime>
#include <QEventLoop>

namespace {
using namespace SessionText;
QString Text(const char* s) { return QString::fromUtf8(s); }
// A computer whose plug-in could not run says nothing; its line says so.
const char* const NoAnswer = " - No answer: the action plug-in could not be loaded";
const char* const WordsDash = " - ";
// A selection's count, per computer that answered, and a dry run's end.
const char* const Selected = " - %1 of %2 sessions selected";
const char* const DryRunEnd = "Dry run - %1: %2 on %3 computer(s); nothing was done";
const char* const DryRunSessions = "%1 session(s) of %2 user(s)";
const char* const DryRunTargets = "%1 target(s)";
} // namespace

TScriptRun::TScriptRun(const TCommandLine& Line, const TCredentials& Credentials,
                       const QString& Message)
    : oLine(Line), oCredentials(Credentials), sMessage(Message)
{
    // The lambda holds this object's address, so the object must not move while oReport can ask
    // for a field. Times are given relative to the book's listing, through ListedAt, and not to
    // the moment of drawing.
    oReport.SetFieldSource(
        [this](const QString& sName, const QString& sTarget, const TReportItem* poRow) {
            return oBook.Field(sName, sTarget, poRow, oReport, oBook.ListedAt());
        });
}

TScriptRun::~TScriptRun() { WipeText(oCredentials.Password); }

int TScriptRun::Run(const TWriteText& Out, const TWriteText& Err)
{
    // Status writes through fErr, so it has to be set before a stage can bring an answer.
    fErr = Err;
    oReport.AddData(QString(), Text(ReportHeader), true);
    if (oLine.eMode == TScriptMode::List) {
        DesignView(oReport, *oLine.View, ProgramFolder());
        QueueComputers();
        RunQueued(TStage::Listing, Text(VANTOR_ACTION_LIST));
    } else {
        if (!oLine.Selection.IsEmpty()) {
            QueueComputers();
            RunQueued(TStage::Selecting, Text(VANTOR_ACTION_LIST));
            // Sessions from a listing that failed partway can be chosen as well; the failure still
            // shows in the exit status.
            ChooseTargets();
        }
        if (oLine.bDryRun) {
            WriteDryRun(Out);
        } else {
            QueueTargets();
            RunQueued(TStage::Acting, oLine.sAction);
        }
    }
    // A script's run is the whole session: no master outlives it, even when
    // the program ends before its workers have let go.
    oExecute.MasterRegistry()->EndAll();
    if (oLine.eMode == TScriptMode::List) {
        // The search decides what the filtered list holds, and both writers walk that list, so it
        // comes after the last row and before the output.
        oReport.Search(QStringLiteral("*") + oLine.sSearch + QStringLiteral("*"));
        Out(oLine.eFormat == TListFormat::Csv
                ? ReportCsv(oReport, CsvColumns(oLine.View->eOptions == TOptionSet::SessionViews))
                : ReportText(oReport));
    }
    return bFailed ? 1 : 0;
}

void TScriptRun::RunQueued(TStage eNewStage, const QString& sAction)
{
    // The queue is empty when, for example, a selection chose no session. There is nothing to wait
    // for then.
    if (oExecute.ComputerTotal() == 0)
        return;
    eStage = eNewStage;
    // Answers count for one stage only: a computer that answered the listing must still be noticed
    // when it stays silent on the command.
    Answered.clear();
    QEventLoop loop;
    oExecute.OnData = [this](TPluginExecute*, const QString&, const QString& Computer,
                             const QString& Answer) { Data(Computer, Answer); };
    oExecute.OnComplete = [this](TPluginExecute*, const QString&, const QString& Computer, int,
                                 int) { Complete(Computer); };
    // The handler refers to the local loop, so it may run only while this method does. It must
    // also not come before exec, because a quit before that has no effect.
    oExecute.OnAllComplete = [&loop](TPluginExecute*, const QString&) { loop.quit(); };
    oExecute.Start(sAction);
    loop.exec();
    oExecute.Clear();
}

void TScriptRun::QueueComputers()
{
    const TCredentials& c = oCredentials;
    for (const QString& sName : oLine.Computers)
        SetListingValues(*oExecute.AddRequest(sName, c.UserName, c.Password, c.Domain));
}

void TScriptRun::QueueTargets()
{
    const TCredentials& c = oCredentials;
    // Made once before the loop, so all targets get the same title even if the clock moves on
    // between them.
    const QString sTitle = oLine.bTitleGiven ? oLine.sTitle : Text(TitlePrefix) + LocalTimeText();
    for (const TScriptTarget& target : oLine.Targets) {
        TPluginRequest* request =
            oExecute.AddRequest(target.sComputer, c.UserName, c.Password, c.Domain);
        SetRequestValues(
            *request, OperationOf(oLine.sAction),
            [&target](const QString& sColumn) {
                // Only the target's own column has a value; a request for a different column gets
                // an empty string.
                return sColumn == target.sColumn ? target.sId : QString();
            },
            sMessage, sTitle);
    }
}

void TScriptRun::ChooseTargets()
{
    // Targets follow the order of the computers given and, within each, the book's order of
    // sessions.
    for (const QString& sComputer : oLine.Computers)
        for (const TSessionDetails& session : oBook.Sessions(sComputer))
            if (oLine.Selection.Matches(session))
                oLine.Targets.push_back(
                    {sComputer, Text(VANTOR_COLUMN_SESSION_ID), session.sSession});
}

void TScriptRun::WriteDryRun(const TWriteText& Out)
{
    const QDateTime now = QDateTime::currentDateTime();
    QSet<QString> computers, users;
    QString sLines;
    for (const TScriptTarget& target : oLine.Targets) {
        // Upper case makes srv1 and SRV1 count as one computer in the closing line.
        computers.insert(target.sComputer.toUpper());
        QString sLine = target.sComputer + u':' + target.sId;
        // Without a selection no listing has run, so the book knows no session and the line stays
        // at COMPUTER:ID.
        if (const TSessionDetails* session = oBook.Find(target.sComputer, target.sId)) {
            users.insert(session->sUser);
            sLine += u' ' + session->sUser;
            const QString sSummary = SessionSummary(*session, now);
            if (!sSummary.isEmpty())
                sLine += Text(WordsDash) + sSummary;
        }
        sLines += PrintableText(sLine) + u'\n';
    }
    Out(sLines);
    const int iTargets = int(oLine.Targets.size());
    const QString sWhat = oLine.Selection.IsEmpty()
                              ? Text(DryRunTargets).arg(iTargets)
                              : Text(DryRunSessions).arg(iTargets).arg(users.size());
    // The first arg fills %1 and %2 in one pass and leaves %3 for the count. Three sessions of two
    // users on one computer end in "3 session(s) of 2 user(s) on 1 computer(s); nothing was done".
    Status(Text(DryRunEnd)
               .arg(Text(OperationOf(oLine.sAction).sProgress), sWhat)
               .arg(computers.size()));
}

void TScriptRun::Data(const QString& Computer, const QString& Answer)
{
    // Noted before the test for a failure, since a failure is an answer too; otherwise Complete
    // would add a NoAnswer line for the same computer.
    Answered.insert(Computer);
    const qsizetype iMarker = FindFailureMarker(Answer);
    if (iMarker >= 0) {
        bFailed = true;
        // Only the first line after the marker is reported, so a failure text of several lines
        // still gives one status line.
        const QString sLine =
            Computer + Text(LogDash) +
            TrimBlanks(Answer.mid(iMarker + qsizetype(strlen(ErrorMarker))).section(u'\n', 0, 0));
        const QString sWords = FailureWords(sLine);
        Status(sWords.isEmpty() ? sLine : sLine + Text(WordsDash) + sWords);
        // What the computer listed before it failed is still used, in the report or for the choice
        // of targets.
        const QString sListing = ListingBeforeFailure(Answer, iMarker);
        if (!sListing.isEmpty())
            Listing(Computer, sListing);
        return;
    }
    if (eStage == TStage::Selecting) {
        Listing(Computer, Answer);
        int iChosen = 0;
        const std::span<const TSessionDetails> sessions = oBook.Sessions(Computer);
        for (const TSessionDetails& session : sessions)
            iChosen += oLine.Selection.Matches(session) ? 1 : 0;
        Status(Computer + Text(Selected).arg(iChosen).arg(sessions.size()));
        return;
    }
    Status(Computer + Text(OperationComplete));
    if (Answer != QLatin1String(CommandDone))
        Listing(Computer, Answer);
}

void TScriptRun::Listing(const QString& Computer, const QString& sListing)
{
    // What a command's run answers with shows nowhere.
    if (eStage == TStage::Acting)
        return;
    // The book takes the listing in both listing stages, because ChooseTargets and WriteDryRun
    // read it later; the report gets rows only in the Listing stage.
    const TListingRead read = oBook.Take(Computer, sListing, QDateTime::currentSecsSinceEpoch());
    if (eStage != TStage::Listing)
        return;
    std::vector<bool> wanted;
    // One flag per session of read, in the same order. With a selection the vector is passed even
    // when it is empty; the null pointer is kept for having no selection at all.
    if (!oLine.Selection.IsEmpty())
        for (const TSessionDetails& session : read.Sessions)
            wanted.push_back(oLine.Selection.Matches(session));
    oReport.UpdateRows(Computer, ReportRows(read, oLine.Selection.IsEmpty() ? nullptr : &wanted));
}

void TScriptRun::Complete(const QString& Computer)
{
    if (Answered.contains(Computer))
        return;
    bFailed = true;
    Status(Computer + Text(NoAnswer));
}

// PrintableText comes before the line break is added, or that break would become a "?" too.
void TScriptRun::Status(const QString& sLine) { fErr(PrintableText(sLine) + u'\n'); }
