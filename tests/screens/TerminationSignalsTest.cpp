// SIGTERM and SIGINT as an event of the user-interface thread, once.
#include "TerminationSignalsUnit.h"

#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

namespace {

sighandler_t Handling(int iSignal)
{
    // With a null new action, sigaction only reports the handling in force and changes nothing.
    struct sigaction now {};
    ::sigaction(iSignal, nullptr, &now);
    return now.sa_handler;
}

TEST(TerminationSignals, ASignalBecomesOneEventAndTheNextEndsTheProgram)
{
    for (int iSignal : {SIGTERM, SIGINT}) {
        {
            TTerminationSignals termination;
            int iReceived = 0;
            QObject::connect(&termination, &TTerminationSignals::Received,
                             [&iReceived] { ++iReceived; });
            // Checked before raising: under the default action the signal would end the test
            // program itself.
            ASSERT_NE(Handling(iSignal), SIG_DFL) << iSignal;
            ::raise(iSignal);
            // qWaitFor processes events while it waits, so a notification that comes through the
            // event loop can arrive.
            EXPECT_TRUE(QTest::qWaitFor([&] { return iReceived == 1; }, 5000)) << iSignal;
            // Should the orderly end hang, a second signal is not caught.
            EXPECT_EQ(Handling(iSignal), SIG_DFL) << iSignal;
        }
        // The end of the object must leave the default in place too, not bring its handler back.
        EXPECT_EQ(Handling(iSignal), SIG_DFL) << iSignal;
    }
}

TEST(TerminationSignals, ASignalIgnoredByTheStarterStaysIgnored)
{
    ::signal(SIGTERM, SIG_IGN);
    {
        TTerminationSignals termination;
        int iReceived = 0;
        QObject::connect(&termination, &TTerminationSignals::Received,
                         [&iReceived] { ++iReceived; });
        EXPECT_EQ(Handling(SIGTERM), SIG_IGN);
        ::raise(SIGTERM);
        // Gives an event queued by mistake its chance to be counted; without this, zero would
        // prove little.
        QCoreApplication::processEvents();
        EXPECT_EQ(iReceived, 0);
    }
    EXPECT_EQ(Handling(SIGTERM), SIG_IGN);
    ::signal(SIGTERM, SIG_DFL);
}

} // namespace
