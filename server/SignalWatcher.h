#pragma once

#include <QList>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Turns signals such as SIGTERM and SIGINT into a Qt signal on the event loop. The handler only
// writes the signal's number to a socket pair, the one thing a signal handler may safely do; the
// rest happens on the thread that owns this object. One watcher at a time.
class TSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TSignalWatcher(const QList<int> &ASignals, QObject *AParent = nullptr);
    ~TSignalWatcher() override;

    // False when the socket pair or a handler could not be set up.
    bool IsActive() const { return FNotifier != nullptr; }

Q_SIGNALS:
    void Received(int ASignal);

private:
    static void Handle(int ASignal);
    void ReadPending();

    QList<int> FSignals;
    int FSockets[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> FNotifier;
};
