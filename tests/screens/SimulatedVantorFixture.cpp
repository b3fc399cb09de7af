/*
 * Puts the simulated servers' module where the program loads Vantor.so and binds its steering
 * functions for the tests. SetUp links the module into a temporary program folder and opens the
 * same file itself, so that the tests' calls and the program's listings meet in one fleet.
 * StartSimulatedProgram comes after SetUp and points both executors at that folder.
 */
#include "SimulatedVantorFixture.h"

#include "ExecuteFrameUnit.h"
#include "PluginExecuteUnit.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <dlfcn.h>

namespace {
// False when the module lacks the name, which fails SetUp before a null pointer can be called.
template <typename TFunction>
bool Bind(void* hLibrary, const char* sName, TFunction& Function)
{
    Function = reinterpret_cast<TFunction>(::dlsym(hLibrary, sName));
    return Function != nullptr;
}
} // namespace

void SimulatedVantorFixture::SetUp()
{
    ScreensFixture::SetUp();
    ASSERT_TRUE(oProgramDir.isValid());
    ASSERT_TRUE(QDir().mkpath(oProgramDir.path() + "/Plugins/Actions"));
    ASSERT_TRUE(QFile::link(SIMULATED_VANTOR, oProgramDir.path() + "/Plugins/Actions/Vantor.so"));
    hSimulated = ::dlopen(SIMULATED_VANTOR, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(hSimulated);
    ASSERT_TRUE(Bind(hSimulated, "SimulatedVantorListings", Listings) &&
                Bind(hSimulated, "SimulatedVantorReset", Reset) &&
                Bind(hSimulated, "SimulatedVantorRemove", Remove) &&
                Bind(hSimulated, "SimulatedVantorFail", Fail) &&
                Bind(hSimulated, "SimulatedVantorGate", Gate) &&
                Bind(hSimulated, "SimulatedVantorWaiting", Waiting) &&
                Bind(hSimulated, "SimulatedVantorOpenGates", OpenGates) &&
                Bind(hSimulated, "SimulatedVantorAddSession", AddSession));
    // The count behind Listings is not set back by this, so tests compare it before and after.
    Reset(40, 0);
}

void SimulatedVantorFixture::TearDown()
{
    // A worker still waiting at a gate would never end.
    if (OpenGates)
        OpenGates();
    ScreensFixture::TearDown();
    if (hSimulated)
        ::dlclose(hSimulated);
}

void SimulatedVantorFixture::StartSimulatedProgram()
{
    StartProgram();
    Child<TPluginExecute>(ExecuteFrame, "PluginExecute")->OverrideProgramFolder(oProgramDir.path());
    Child<TPluginExecute>(ExecuteFrame, "AutoRefreshExecute")
        ->OverrideProgramFolder(oProgramDir.path());
}

bool SimulatedVantorFixture::WaitIdle()
{
    // The enabled button stands for idle: called before a listing has begun, this returns at once.
    return WaitFor(
        [this] { return Child<QPushButton>(ExecuteFrame, "RefreshButton")->isEnabled(); });
}
