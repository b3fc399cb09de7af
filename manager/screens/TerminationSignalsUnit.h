#pragma once
// SIGTERM and SIGINT as an event of the user-interface thread, so that a
// program told to end ends in order (what it opened is closed, what it keeps
// is saved) instead of dying where it stands. A second signal, should the
// orderly end hang, ends the program at once.
//
// Threads: made, used and destroyed on the user-interface thread; the
// signal handler runs on whatever thread the signal hits and only writes
// one byte to a pipe whose read end a socket notifier watches.
// Ownership: one instance at a time, owned by the program's run; the pipe's
// write end is the one process-wide value, set while the instance lives.
#include <QObject>
#include <csignal>

class QSocketNotifier;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;

signals:
    // SIGTERM or SIGINT arrived.
    void Received();

private:
    struct sigaction Before[2] = {}; // SIGTERM's and SIGINT's handling before ours
    int iReadFd = -1;
    int iWriteFd = -1;
    QSocketNotifier* poNotifier = nullptr;
};
