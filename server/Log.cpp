/*
 * Formats log lines, writes each one whole to stderr, and routes Qt's own warnings into the same
 * stream. Every public call ends in Write, which flattens line breaks, prefixes the UTC time and
 * writes under one mutex.
 */
#include "server/Log.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {

QMutex WriteMutex;

void QtMessage(QtMsgType AType, const QMessageLogContext &AContext, const QString &AMessage)
{
    // Qt's debug chatter stays out of a service's log.
    if (AType == QtDebugMsg || AType == QtInfoMsg)
        return;
    const QString category = AContext.category ? QString::fromLatin1(AContext.category) : QString();
    // Messages in Qt's default category are written bare; any other category is named before the
    // message.
    TLog::Problem(category.isEmpty() || category == QStringLiteral("default")
                      ? AMessage
                      : category + QStringLiteral(": ") + AMessage);
}

} // namespace

void TLog::Write(const QString &AText)
{
    // Line breaks inside a message would forge lines of the log.
    QString text = AText;
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    const QByteArray line =
        (QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + text + u'\n')
            .toUtf8();
    // The time is taken before the lock, so lines from two threads can appear slightly out of time
    // order; fwrite and fflush under the lock keep each line whole.
    const QMutexLocker locker(&WriteMutex);
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void TLog::Request(QStringView AClient, QStringView AMethod, QStringView ARoute, int AStatus,
                   double AMilliseconds, bool AClientGone)
{
    QString text = QStringLiteral("%1 %2 %3 %4 %5 ms")
                       .arg(AClient.isEmpty() ? QStringView(u"-") : AClient, AMethod, ARoute)
                       .arg(AStatus)
                       .arg(AMilliseconds, 0, 'f', 1);
    if (AClientGone)
        text += QStringLiteral(" (client gone)");
    Write(text);
}

void TLog::Problem(const QString &AMessage)
{
    Write(QStringLiteral("error: ") + AMessage);
}

void TLog::Note(const QString &AMessage)
{
    Write(AMessage);
}

void TLog::InstallQtHandler()
{
    qInstallMessageHandler(QtMessage);
}
