#pragma once

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Runs the event loop until fCondition holds; false when iTimeoutMs passed first.
bool SpinUntil(const std::function<bool()>& fCondition, int iTimeoutMs = 15000);
// Runs the event loop for pending events without waiting for anything.
void SpinPending();
// Until every worker of both hosts has ended and freed itself.
bool WaitForAllWorkers();
// Whether the library at sPath is still mapped into this process.
bool LibraryIsLoaded(const QString& sPath);

std::string Utf8(const QString& sText);

// What the host tests share: a folder of their own, the events a host
// raised as text, and at the end no worker left behind.
class HostFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::vector<std::string> EventsStartingWith(const std::string& sPrefix) const;
    // Position of the first event that begins with sPrefix; events.size() when none.
    size_t IndexOf(const std::string& sPrefix) const;

    QTemporaryDir folder;
    std::vector<std::string> events;
    int iAllComplete = 0;
};
