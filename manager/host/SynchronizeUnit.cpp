/*
 * Runs a step on another object's thread and rethrows its exception in the caller.
 */
#include "SynchronizeUnit.h"

#include <QThread>
#include <exception>

void Synchronize(QObject* context, const std::function<void()>& fStep)
{
    std::exception_ptr error;
    auto fGuarded = [&] {
        try {
            fStep();
        } catch (...) {
            error = std::current_exception();
        }
    };
    // A blocking queued call to the caller's own thread would deadlock.
    if (QThread::currentThread() == context->thread())
        fGuarded();
    else
        QMetaObject::invokeMethod(context, fGuarded, Qt::BlockingQueuedConnection);
    if (error)
        std::rethrow_exception(error);
}
