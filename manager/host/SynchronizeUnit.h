#pragma once
// The hand-off of a worker step to the user-interface thread.

#include <QObject>
#include <functional>

// Runs fStep on the thread that context lives in while the calling thread
// waits for it. An exception thrown by the step is carried back and thrown
// again in the caller, so a worker fails where it asked, never the event loop.
void Synchronize(QObject* context, const std::function<void()>& fStep);
