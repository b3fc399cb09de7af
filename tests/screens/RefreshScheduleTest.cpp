// Which servers an automatic round asks and which answers reach the log,
// without a screen.
#include "RefreshScheduleUnit.h"

#include <gtest/gtest.h>

namespace {

const QStringList kServers{"srv1", "SRV2", " srv3 "};

TEST(RefreshSchedule, ARoundAsksOnlyServersWhoseAnswerIsIn)
{
    TRefreshSchedule schedule;
    schedule.SetServers(kServers);
    EXPECT_EQ(schedule.TakeRound(), kServers);
    EXPECT_TRUE(schedule.TakeRound().isEmpty()) << "all still in flight";

    // Names as the executor gives them back: trimmed, in any letter case.
    schedule.Done(QStringLiteral("srv2"));
    schedule.Done(QStringLiteral("srv3"));
    EXPECT_EQ(schedule.TakeRound(), (QStringList{"SRV2", " srv3 "}));
    EXPECT_TRUE(schedule.InFlight(QStringLiteral("SRV1")));

    // Cancelled work never answers: every server is asked again.
    schedule.CancelInFlight();
    EXPECT_EQ(schedule.TakeRound(), kServers);
}

TEST(RefreshSchedule, NothingIsAskedWhileHeldOrWithoutServers)
{
    TRefreshSchedule schedule;
    EXPECT_TRUE(schedule.TakeRound().isEmpty());
    schedule.SetServers(kServers);
    schedule.SetHeld(true);
    EXPECT_TRUE(schedule.TakeRound().isEmpty());
    EXPECT_FALSE(schedule.InFlight(QStringLiteral("srv1")));
    schedule.SetHeld(false);
    EXPECT_EQ(schedule.TakeRound().size(), 3);
    schedule.Clear();
    EXPECT_TRUE(schedule.TakeRound().isEmpty());
    EXPECT_TRUE(schedule.Servers().isEmpty());
}

TEST(RefreshSchedule, ANewListingForgetsWhatWasInFlightAndTakesEachNameOnce)
{
    TRefreshSchedule schedule;
    schedule.SetServers(kServers);
    schedule.TakeRound();
    schedule.SetServers(QStringList{"a", "A", "b"});
    EXPECT_EQ(schedule.TakeRound(), (QStringList{"a", "b"}));
}

// One server's outcomes in order, and whether each is logged.
TEST(RefreshSchedule, OnlyAChangedOutcomeIsLogged)
{
    const struct {
        const char* Name;
        QString Outcome;
        bool bLogged;
    } steps[] = {
        {"first answer", QString(), true},
        {"answers again", QString(), false},
        {"fails", QStringLiteral(" Could not open connection to server (111)"), true},
        {"fails alike", QStringLiteral(" Could not open connection to server (111)"), false},
        {"fails otherwise", QStringLiteral(" Could not open connection to server (110)"), true},
        {"answers after failing", QString(), true},
        {"answers", QString(), false},
    };
    TRefreshSchedule schedule;
    schedule.SetServers(kServers);
    for (const auto& step : steps)
        EXPECT_EQ(schedule.RecordOutcome(QStringLiteral("SRV1"), step.Outcome), step.bLogged)
            << step.Name;
    // Each server has its own; a name differing in case and blanks is the same.
    EXPECT_TRUE(schedule.RecordOutcome(QStringLiteral("srv2"), QString()));
    EXPECT_FALSE(schedule.RecordOutcome(QStringLiteral(" srv1"), QString()));
    // A new listing starts from nothing known.
    schedule.SetServers(kServers);
    EXPECT_TRUE(schedule.RecordOutcome(QStringLiteral("srv1"), QString()));
}

} // namespace
