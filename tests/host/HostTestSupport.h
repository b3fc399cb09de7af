#pragma once

#include <QString>
#include <functional>
#include <string>

// Runs the event loop until fCondition holds; false when iTimeoutMs passed first.
bool SpinUntil(const std::function<bool()>& fCondition, int iTimeoutMs = 15000);
// Runs the event loop for pending events without waiting for anything.
void SpinPending();
// Until every worker of both hosts has ended and freed itself.
bool WaitForAllWorkers();
// Whether the library at sPath is still mapped into this process.
bool LibraryIsLoaded(const QString& sPath);

std::string Utf8(const QString& sText);
