#pragma once
// The screens against simulated servers (SimulatedVantor.cpp): the module
// stands where the executors look for Vantor.so, and is held open so that
// the servers keep their state while workers come and go.
#include "ScreensFixture.h"

#include <QTemporaryDir>

class SimulatedVantorFixture : public ScreensFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the main window with both executors of the session screen
    // loading the simulated servers.
    void StartSimulatedProgram();
    // Until the session screen is idle again.
    bool WaitIdle();

    QTemporaryDir oProgramDir;
    void* hSimulated = nullptr;
    int (*Listings)() = nullptr;
    void (*Reset)(unsigned Processes, unsigned Churn) = nullptr;
    void (*Remove)(const char* Server, unsigned Id) = nullptr;
    void (*Fail)(const char* Server, unsigned Code) = nullptr;
    void (*Gate)(const char* Server) = nullptr;
    int (*Waiting)() = nullptr;
    void (*OpenGates)() = nullptr;
    void (*AddSession)(const char* Server, unsigned Id, const char* User, const char* Kind,
                       const char* State, const char* Client, long DisconnectedFor, long Idle,
                       unsigned Processes) = nullptr;
};
