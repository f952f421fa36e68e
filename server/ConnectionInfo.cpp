/*
 * Reads a libpq-style connection string into TConnectionInfo and hands it to a QSqlDatabase. Parse
 * walks the text one key=value pair at a time: ReadValue takes each value and Store files it under
 * a named field or appends it to Options. ApplyTo sets the named fields directly and quotes every
 * option again with Quoted, because Qt takes them as one ';'-joined list. Describe shows the
 * settings without the password.
 */
#include "server/ConnectionInfo.h"

#include <QSqlDatabase>
#include <QStringList>

namespace {

// Reads one value starting at APos: quoted, or up to the next white space.
std::optional<QString> ReadValue(const QString &AText, qsizetype &APos)
{
    QString value;
    const bool quoted = APos < AText.size() && AText[APos] == u'\'';
    if (quoted)
        ++APos;
    while (APos < AText.size()) {
        const QChar character = AText[APos];
        if (quoted && character == u'\'') {
            ++APos;
            return value;
        }
        if (!quoted && character.isSpace())
            break;
        // A backslash as the very last character has nothing to escape and is kept as itself.
        if (character == u'\\' && APos + 1 < AText.size())
            ++APos;
        value += AText[APos++];
    }
    // The text ended before the closing quote.
    if (quoted)
        return std::nullopt;
    return value;
}

void SkipSpaces(const QString &AText, qsizetype &APos)
{
    while (APos < AText.size() && AText[APos].isSpace())
        ++APos;
}

QString Quoted(QString AValue)
{
    // Backslashes must be doubled before quotes are escaped; the other order would double the
    // backslash just put before each quote. For example, it's becomes 'it\'s'.
    AValue.replace(u'\\', QStringLiteral("\\\\"));
    AValue.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + AValue + u'\'';
}

bool Store(TConnectionInfo &AInfo, const QString &AKey, const QString &AValue, QString &AError)
{
    if (AKey == QStringLiteral("host")) {
        AInfo.Host = AValue;
    } else if (AKey == QStringLiteral("port")) {
        bool ok = false;
        AInfo.Port = AValue.toInt(&ok);
        // toInt fails on anything but a plain integer, and the range check also rejects 0 and
        // negatives.
        if (!ok || AInfo.Port <= 0 || AInfo.Port > 65535) {
            AError = QStringLiteral("port must be a number from 1 to 65535");
            return false;
        }
    } else if (AKey == QStringLiteral("dbname")) {
        AInfo.Database = AValue;
    } else if (AKey == QStringLiteral("user")) {
        AInfo.User = AValue;
    } else if (AKey == QStringLiteral("password")) {
        AInfo.Password = AValue;
    } else if (AValue.contains(u';')) {
        // Qt hands the options to libpq joined by ';', so a ';' inside one cannot pass.
        AError = QStringLiteral("the value of %1 must not contain ';'").arg(AKey);
        return false;
    } else {
        // A repeated named key keeps its last value, but a repeated option is appended again and
        // so reaches libpq twice.
        AInfo.Options.append({AKey, AValue});
    }
    return true;
}

} // namespace

std::optional<TConnectionInfo> TConnectionInfo::Parse(const QString &AText, QString &AError)
{
    TConnectionInfo info;
    qsizetype pos = 0;
    SkipSpaces(AText, pos);
    while (pos < AText.size()) {
        // The search starts after the previous value, so a '=' inside a quoted value is never
        // taken for a key's end.
        const qsizetype equals = AText.indexOf(u'=', pos);
        const QString key = AText.mid(pos, equals < 0 ? -1 : equals - pos).trimmed();
        // Text without a '=', or a word before the next key, ends up in a key that is empty or has
        // a space. For example, "junk dbname=x" reads the key "junk dbname" and fails.
        if (equals < 0 || key.isEmpty() || key.contains(u' ')) {
            AError = QStringLiteral("expected key=value pairs separated by spaces");
            return std::nullopt;
        }
        pos = equals + 1;
        SkipSpaces(AText, pos);
        const std::optional<QString> value = ReadValue(AText, pos);
        if (!value) {
            AError = QStringLiteral("unterminated quoted value of %1").arg(key);
            return std::nullopt;
        }
        if (!Store(info, key, *value, AError))
            return std::nullopt;
        SkipSpaces(AText, pos);
    }
    return info;
}

void TConnectionInfo::ApplyTo(QSqlDatabase &ADatabase) const
{
    ADatabase.setHostName(Host);
    ADatabase.setPort(Port);
    ADatabase.setDatabaseName(Database);
    ADatabase.setUserName(User);
    ADatabase.setPassword(Password);
    QStringList options;
    bool hasTimeout = false;
    for (const auto &[key, value] : Options) {
        options.append(key + u'=' + Quoted(value));
        // A connect_timeout given in the text replaces the default of 5 seconds added below.
        hasTimeout = hasTimeout || key == QStringLiteral("connect_timeout");
    }
    if (!hasTimeout)
        options.append(QStringLiteral("connect_timeout=5"));
    ADatabase.setConnectOptions(options.join(u';'));
}

QString TConnectionInfo::Describe() const
{
    QStringList parts;
    if (!Host.isEmpty())
        parts.append(QStringLiteral("host=") + Host);
    // Port stays -1 unless the text gave one, so a default port is not shown.
    if (Port > 0)
        parts.append(QStringLiteral("port=%1").arg(Port));
    if (!Database.isEmpty())
        parts.append(QStringLiteral("dbname=") + Database);
    if (!User.isEmpty())
        parts.append(QStringLiteral("user=") + User);
    return parts.isEmpty() ? QStringLiteral("(libpq defaults)") : parts.join(u' ');
}
