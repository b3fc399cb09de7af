/*
 * Matches answers to requests by order alone: each computer has a queue of targets, to which Queue
 * adds at the back and from which Answer takes at the front. Requests must therefore be queued in
 * the order their answers come. Begin starts a run, Answer gives the log line of a failure at
 * once, and Summary also judges what is still queued.
 */
#include "session/CommandTally.h"

#include "session/SessionTexts.h"

#include <QLocale>

namespace {
QString Count(int iCount)
{
    // Thousands marked as the English texts around them are written.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(iCount);
}
} // namespace

void TCommandTally::Begin(const QString& sOperationName)
{
    sOperation = sOperationName;
    poComputers.clear();
}

// Names compare exactly, letter case included. The pointer leads into the vector, so adding a
// computer or a new Begin can make it invalid.
TCommandTally::TComputer* TCommandTally::Find(const QString& sComputer)
{
    for (TComputer& c : poComputers)
        if (c.sName == sComputer)
            return &c;
    return nullptr;
}

void TCommandTally::Queue(const QString& sComputer, const QString& sTarget)
{
    TComputer* c = Find(sComputer);
    if (c == nullptr) {
        poComputers.push_back(TComputer{sComputer, {}, 0, 0, false});
        c = &poComputers.back();
    }
    c->Targets.push_back(sTarget);
}

QString TCommandTally::Answer(const QString& sComputer, const QString& sWords)
{
    TComputer* c = Find(sComputer);
    // A computer with nothing queued in this run is not counted; its failure is logged without
    // operation or target.
    if (c == nullptr)
        return sWords.isEmpty() ? QString()
                                : sComputer + QLatin1String(SessionText::LogDash) + sWords;
    QString sTarget;
    // An answer beyond the queued requests is still counted, just without a target in its line.
    if (!c->Targets.empty()) {
        sTarget = c->Targets.front();
        c->Targets.pop_front();
    }
    c->bLastFailed = !sWords.isEmpty();
    if (sWords.isEmpty()) {
        ++c->iDone;
        return QString();
    }
    ++c->iFailed;
    QString sLine = sComputer + QLatin1String(SessionText::LogDash) + sOperation;
    if (!sTarget.isEmpty())
        sLine += u' ' + sTarget;
    return sLine + QLatin1String(SessionText::LogDash) + sWords;
}

std::vector<TCommandTally::TLine> TCommandTally::Summary() const
{
    std::vector<TLine> lines;
    for (const TComputer& c : poComputers) {
        // With 5 queued, 2 done and then 1 failed, the 2 left over join the failures: "2 done, 3
        // failed". Had the last answer been a success, they would be "not done".
        const int iLeft = int(c.Targets.size());
        const int iFailed = c.iFailed + (c.bLastFailed ? iLeft : 0);
        const int iNotDone = c.bLastFailed ? 0 : iLeft;
        QString sText = c.sName + QLatin1String(SessionText::LogDash) + sOperation +
                        QStringLiteral(": %1 done").arg(Count(c.iDone));
        if (iFailed > 0)
            sText += QStringLiteral(", %1 failed").arg(Count(iFailed));
        if (iNotDone > 0)
            sText += QStringLiteral(", %1 not done").arg(Count(iNotDone));
        lines.push_back({sText, iFailed > 0 || iNotDone > 0});
    }
    return lines;
}

QString CommandTarget(const TOperation& Operation,
                      const std::function<QString(const QString& sColumn)>& Field)
{
    const bool bProcess = Operation.eOffered == TOptionSet::ProcessViews;
    const QString sId =
        Field(QString::fromUtf8(bProcess ? VANTOR_COLUMN_PROCESS_ID : VANTOR_COLUMN_SESSION_ID));
    const QString sName =
        Field(QString::fromUtf8(bProcess ? VANTOR_COLUMN_PROCESS_NAME : VANTOR_COLUMN_USER_NAME));
    return sName.isEmpty() ? sId : sId + QStringLiteral(" (") + sName + u')';
}
