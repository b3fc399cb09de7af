#pragma once
// Shared by the host tests and the test plug-ins they load: the plug-ins
// record what the host calls, and wait at gates that the tests open, so a
// test can hold a worker inside a plug-in call without sleeping.

#include <string>
#include <vector>

namespace HostProbe {
void Reset();
void Record(const std::string& sLine);
std::vector<std::string> Log();
// Lines of the log that begin with sPrefix.
std::vector<std::string> LogStartingWith(const std::string& sPrefix);

// Blocks until the gate is open; gives up (false) after a generous bound so a
// broken host fails its test instead of hanging it.
bool WaitGate(const std::string& sGate);
void OpenGate(const std::string& sGate);
void OpenAllGates();
int Waiting(const std::string& sGate);

// Request handles alive at once, and the most ever alive together.
void EnterHandle();
void LeaveHandle();
int MaxHandles();
}
