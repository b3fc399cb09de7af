#include "TerminationSignalsUnit.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end of the pipe while a TTerminationSignals lives, else -1.
volatile sig_atomic_t iSignalFd = -1;

void OnSignal(int)
{
    const int saved = errno;
    const int fd = iSignalFd;
    if (fd >= 0) {
        const char byte = 1;
        // A full pipe already carries the news.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    iReadFd = fds[0];
    iWriteFd = fds[1];
    iSignalFd = iWriteFd;
    poNotifier = new QSocketNotifier(iReadFd, QSocketNotifier::Read, this);
    connect(poNotifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        while (::read(iReadFd, buffer, sizeof(buffer)) > 0) {
        }
        emit Received();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    // The handler goes after the first signal: a second one ends the
    // program at once, should the orderly end hang.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        ::sigaction(kSignals[i], nullptr, &Before[i]);
        // A signal its starter meant to be ignored (a job in the background) stays so.
        if (Before[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

TTerminationSignals::~TTerminationSignals()
{
    if (iWriteFd < 0)
        return;
    for (size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &Before[i], nullptr);
    iSignalFd = -1;
    delete poNotifier;
    ::close(iReadFd);
    ::close(iWriteFd);
}
