#include "server/Log.h"
#include "server/PasswordHasher.h"
#include "server/ScoreService.h"
#include "server/ServiceOptions.h"
#include "server/SignalWatcher.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include <sys/stat.h>

// tambrel-scores: the online high-score service. --help lists the options.
int main(int argc, char *argv[])
{
    // The database holds e-mail addresses and password hashes: whatever this program creates
    // is for its own user alone.
    ::umask(077);
    // A client that leaves while its answer is written must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tambrel-scores"));
    TLog::InstallQtHandler();

    QString message;
    int exitCode = 0;
    const std::optional<TServiceOptions> options =
        TServiceOptions::FromArguments(QCoreApplication::arguments(), message, exitCode);
    if (!options) {
        std::fputs(qUtf8Printable(message + u'\n'), exitCode == 0 ? stdout : stderr);
        return exitCode;
    }
    if (!TPasswordHasher::Initialize()) {
        TLog::Problem(QStringLiteral("libsodium cannot be initialised"));
        return 1;
    }

    TSignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
    TScoreService service(*options);
    QString error;
    if (!watcher.IsActive() || !service.Start(error)) {
        TLog::Problem(QStringLiteral("cannot start: ") +
                      (error.isEmpty() ? QStringLiteral("no signal handlers") : error));
        return 1;
    }
    QObject::connect(&watcher, &TSignalWatcher::Received, &service, [&service](int ASignal) {
        // Log rotation sends SIGHUP; the log is standard error, which whoever rotates reopens.
        if (ASignal == SIGHUP) {
            TLog::Note(QStringLiteral("SIGHUP ignored: the log goes to standard error"));
            return;
        }
        TLog::Note(QStringLiteral("stopping on signal %1").arg(ASignal));
        service.Stop();
    });
    QObject::connect(&service, &TScoreService::Stopped, &app, &QCoreApplication::quit);

    const QHostAddress &address = options->Address;
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? u'[' + address.toString() + u']'
                             : address.toString();
    // Scripts and tests read the port from this line, so it goes out at once.
    std::printf("listening on http://%s:%u\n", qUtf8Printable(host), unsigned(service.Port()));
    std::fflush(stdout);
    const int result = QCoreApplication::exec();
    TLog::Note(QStringLiteral("stopped"));
    return result;
}
