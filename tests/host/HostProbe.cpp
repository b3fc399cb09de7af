/*
 * Shared state through which a test can watch and hold up code running on other threads: a log of
 * lines, named gates that block a thread until opened, and a count of handles with its peak. One
 * mutex guards it all, and Reset returns it to the start.
 */
#include "HostProbe.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {
std::mutex mutex;
std::condition_variable changed;
std::vector<std::string> log;
std::set<std::string> openGates;
bool allOpen = false;
std::map<std::string, int> waiting;
int handles = 0;
int maxHandles = 0;
}

namespace HostProbe {
// Call it with no thread at a gate or holding a handle: their later decrements would take the
// fresh counts below zero.
void Reset()
{
    std::lock_guard lock(mutex);
    log.clear();
    openGates.clear();
    allOpen = false;
    waiting.clear();
    handles = 0;
    maxHandles = 0;
}

void Record(const std::string& sLine)
{
    std::lock_guard lock(mutex);
    log.push_back(sLine);
}

std::vector<std::string> Log()
{
    std::lock_guard lock(mutex);
    return log;
}

std::vector<std::string> LogStartingWith(const std::string& sPrefix)
{
    std::vector<std::string> result;
    // Works on the copy from Log, which takes the mutex itself; holding it here too would
    // deadlock.
    for (const std::string& sLine : Log())
        if (sLine.rfind(sPrefix, 0) == 0)
            result.push_back(sLine);
    return result;
}

// Returns false if the gate is still shut after 30 seconds. An opened gate stays open until Reset,
// so later callers pass straight through.
bool WaitGate(const std::string& sGate)
{
    std::unique_lock lock(mutex);
    ++waiting[sGate];
    changed.notify_all();
    const bool bOpened = changed.wait_for(lock, std::chrono::seconds(30),
                                          [&] { return allOpen || openGates.count(sGate) > 0; });
    --waiting[sGate];
    return bOpened;
}

void OpenGate(const std::string& sGate)
{
    std::lock_guard lock(mutex);
    openGates.insert(sGate);
    changed.notify_all();
}

void OpenAllGates()
{
    std::lock_guard lock(mutex);
    allOpen = true;
    changed.notify_all();
}

int Waiting(const std::string& sGate)
{
    std::lock_guard lock(mutex);
    auto it = waiting.find(sGate);
    return it == waiting.end() ? 0 : it->second;
}

void EnterHandle()
{
    std::lock_guard lock(mutex);
    maxHandles = std::max(maxHandles, ++handles);
}

void LeaveHandle()
{
    std::lock_guard lock(mutex);
    --handles;
}

int MaxHandles()
{
    std::lock_guard lock(mutex);
    return maxHandles;
}
}
