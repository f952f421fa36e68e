/*
 * Installs a handler for each given signal that writes the signal's number as one byte into one
 * end of a non-blocking socket pair. A QSocketNotifier on the other end wakes the event loop,
 * where ReadPending drains the bytes and emits Received. The handler finds the write end through a
 * single file-scope variable, so only one watcher can be wired at a time.
 */
#include "server/SignalWatcher.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// -1 means no watcher, and then the handler drops the signal. The constructor sets it and the
// destructor clears it.
volatile std::sig_atomic_t WriteSocket = -1;

} // namespace

TSignalWatcher::TSignalWatcher(const QList<int> &ASignals, QObject *AParent)
    : QObject(AParent)
    , FSignals(ASignals)
{
    // Non-blocking, so a full buffer makes the handler's write fail at once instead of blocking
    // inside the handler.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, FSockets) != 0)
        return;
    WriteSocket = FSockets[0];
    for (const int signal : FSignals) {
        struct sigaction action = {};
        action.sa_handler = &TSignalWatcher::Handle;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(signal, &action, nullptr) != 0)
            return;
    }
    // Created last, so IsActive is true only when the socket pair and every sigaction succeeded.
    FNotifier = std::make_unique<QSocketNotifier>(FSockets[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TSignalWatcher::ReadPending);
}

TSignalWatcher::~TSignalWatcher()
{
    for (const int signal : FSignals)
        std::signal(signal, SIG_DFL);
    // Cleared before the sockets close, so a late signal finds no descriptor to write to.
    WriteSocket = -1;
    FNotifier.reset();
    for (const int socket : FSockets) {
        if (socket >= 0)
            ::close(socket);
    }
}

void TSignalWatcher::Handle(int ASignal)
{
    if (WriteSocket < 0)
        return;
    const int savedErrno = errno; // the interrupted code may be about to read it
    const unsigned char number = static_cast<unsigned char>(ASignal);
    // Nothing to do when the pipe is full: a stop is already on its way.
    [[maybe_unused]] const ssize_t written = ::write(WriteSocket, &number, 1);
    errno = savedErrno;
}

void TSignalWatcher::ReadPending()
{
    unsigned char number = 0;
    // The non-blocking read returns -1 once the socket is empty, which ends the loop.
    while (::read(FSockets[1], &number, 1) == 1) {
        if (FSignals.contains(number))
            Q_EMIT Received(number);
    }
}
