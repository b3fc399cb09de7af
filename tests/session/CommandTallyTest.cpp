// The status log's account of a run of commands: each answer taken for the
// request it answers, failures named with their entry, and one line per
// computer with its counts.
#include "session/CommandTally.h"
#include "vantor/ActionPlugin.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {
QStringList Texts(const std::vector<TCommandTally::TLine>& Lines)
{
    QStringList texts;
    for (const TCommandTally::TLine& l : Lines)
        texts.append(l.sText + (l.bFailed ? QStringLiteral(" [failed]") : QString()));
    return texts;
}
} // namespace

TEST(CommandTally, ThousandsOfAnswersGiveOneLinePerComputerAndOnePerFailure)
{
    TCommandTally tally;
    tally.Begin(QStringLiteral("Kill Process"));
    for (int i = 0; i < 2000; ++i)
        tally.Queue(QStringLiteral("SRV1"), QStringLiteral("%1 (job)").arg(1000 + i));
    tally.Queue(QStringLiteral("SRV2"), QStringLiteral("7 (sh)"));
    QStringList failures;
    for (int i = 0; i < 2000; ++i) {
        const bool bFails = i == 5 || i == 1999;
        const QString sLine =
            tally.Answer(QStringLiteral("SRV1"),
                         bFails ? QStringLiteral("Could not kill process (3)") : QString());
        EXPECT_EQ(sLine.isEmpty(), !bFails) << i;
        if (!sLine.isEmpty())
            failures.append(sLine);
    }
    EXPECT_EQ(tally.Answer(QStringLiteral("SRV2"), QString()), QString());
    EXPECT_EQ(failures,
              (QStringList{"SRV1 - Kill Process 1005 (job) - Could not kill process (3)",
                           "SRV1 - Kill Process 2999 (job) - Could not kill process (3)"}));
    EXPECT_EQ(Texts(tally.Summary()),
              (QStringList{"SRV1 - Kill Process: 1,998 done, 2 failed [failed]",
                           "SRV2 - Kill Process: 1 done"}));
}

// A computer that could not be reached answers once for all its requests;
// a run cut short leaves requests that were never made.
TEST(CommandTally, UnansweredRequestsCountAsFailedAfterAFailureElseAsNotDone)
{
    TCommandTally tally;
    tally.Begin(QStringLiteral("Logoff Session"));
    for (const char* s : {"12 (alice)", "13 (bob)", "14 (carol)"}) {
        tally.Queue(QStringLiteral("SRV1"), QString::fromUtf8(s));
        tally.Queue(QStringLiteral("SRV2"), QString::fromUtf8(s));
    }
    EXPECT_EQ(tally.Answer(QStringLiteral("SRV1"),
                           QStringLiteral("Could not open connection to server (111)")),
              QStringLiteral("SRV1 - Logoff Session 12 (alice) - Could not open connection to "
                             "server (111)"));
    EXPECT_EQ(tally.Answer(QStringLiteral("SRV2"), QString()), QString());
    EXPECT_EQ(Texts(tally.Summary()),
              (QStringList{"SRV1 - Logoff Session: 0 done, 3 failed [failed]",
                           "SRV2 - Logoff Session: 1 done, 2 not done [failed]"}));
    // An answer from nowhere still names its computer; a new run forgets the old.
    EXPECT_EQ(tally.Answer(QStringLiteral("SRV9"), QStringLiteral("gone")),
              QStringLiteral("SRV9 - gone"));
    tally.Begin(QStringLiteral("Kill Process"));
    EXPECT_TRUE(tally.IsEmpty());
    EXPECT_TRUE(tally.Summary().empty());
}

TEST(CommandTally, TheTargetIsTheProcessOrTheSessionWithItsName)
{
    const auto field = [](const QString& sColumn) {
        if (sColumn == QLatin1String(VANTOR_COLUMN_PROCESS_ID))
            return QStringLiteral("4242");
        if (sColumn == QLatin1String(VANTOR_COLUMN_PROCESS_NAME))
            return QStringLiteral("sleep");
        if (sColumn == QLatin1String(VANTOR_COLUMN_SESSION_ID))
            return QStringLiteral("12");
        return QString(); // no user: the system session
    };
    EXPECT_EQ(CommandTarget(OperationOf(QStringLiteral(VANTOR_ACTION_KILL_PROCESS)), field),
              QStringLiteral("4242 (sleep)"));
    EXPECT_EQ(CommandTarget(OperationOf(QStringLiteral(VANTOR_ACTION_LOGOFF_SESSION)), field),
              QStringLiteral("12"));
}
