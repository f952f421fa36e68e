// The settings file reader: any bytes as Preferences.ini. Whatever the reader keeps must
// survive a save: the written file reads back without damaged lines, with the same value for
// every section and key, and writes again to the same bytes. Values set from the input (a
// player's name can hold anything) must survive a save as well.

#include "core/Error.h"
#include "fuzz/FuzzSupport.h"
#include "scores/IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

QString Shown(const std::optional<QString> &AValue)
{
    return AValue ? QLatin1Char('"') + *AValue + QLatin1Char('"') : QStringLiteral("(none)");
}

TIniFile ReadBytes(const QString &AName, const QByteArray &AContent)
{
    try {
        return TIniFile::Read(WriteFile(AName, AContent));
    } catch (const Error &error) {
        // The file was just written: nothing stops it from being read.
        Finding("a readable file raised", error.Message());
    }
}

// Every section and key the input could hold, read off its lines independently of the reader:
// each key is paired with the section header above it and with the nameless section. Pairs the
// reader did not keep compare as absent on both sides, so a loose guess costs nothing.
QList<std::pair<QString, QString>> Candidates(QByteArray AContent)
{
    if (AContent.startsWith("\xEF\xBB\xBF"))
        AContent.remove(0, 3);
    QSet<std::pair<QString, QString>> seen;
    QList<std::pair<QString, QString>> pairs;
    QString section;
    for (const QString &raw : QString::fromUtf8(AContent).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.endsWith(u']') ? line.size() - 2 : -1).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        for (const QString &name : {section, QString()}) {
            const std::pair<QString, QString> pair(name, key);
            if (!seen.contains(pair)) {
                seen.insert(pair);
                pairs.append(pair);
            }
        }
    }
    return pairs;
}

// Saves AIni, reads the saved file back and checks it against AIni for the given pairs.
TIniFile RoundTrip(const TIniFile &AIni, const QList<std::pair<QString, QString>> &APairs)
{
    const QByteArray saved = AIni.ToBytes();
    const TIniFile again = ReadBytes(QStringLiteral("saved.ini"), saved);
    if (!again.DamagedLines().isEmpty())
        Finding("a saved file has damaged lines", QString::fromUtf8(saved));
    for (const auto &[section, key] : APairs) {
        const std::optional<QString> before = AIni.Value(section, key);
        const std::optional<QString> after = again.Value(section, key);
        if (before != after)
            Finding("a value changed in a save",
                    QStringLiteral("[%1] %2: %3 became %4")
                        .arg(section, key, Shown(before), Shown(after)));
    }
    if (again.ToBytes() != saved)
        Finding("a saved file saves differently", QString::fromUtf8(saved));
    return again;
}

// A section or key name the game could use: letters, digits and a few marks, no blanks at the
// ends. Names are not escaped in the file, so line breaks, '=' or brackets have no place there.
QString NameFrom(const QString &AText)
{
    QString name;
    for (const QChar c : AText)
        if (c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u' ')
            name += c;
    return name.trimmed();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(AData),
                                                     static_cast<qsizetype>(ASize));
    QList<std::pair<QString, QString>> pairs = Candidates(input);
    // What the game itself keeps there.
    for (const char *section : {"user", "top"})
        for (const char *key : {"name", "email", "password", "score"})
            pairs.append({QLatin1String(section), QLatin1String(key)});

    TIniFile ini = ReadBytes(QStringLiteral("Preferences.ini"), input);
    RoundTrip(ini, pairs);

    // Values as a player types them: the input cut at tabs into a section, a key and the value
    // (or, with fewer tabs, a value for the game's own user name); the last piece is an e-mail.
    const QStringList parts = QString::fromUtf8(input).split(QLatin1Char('\t'));
    QString section = QStringLiteral("user");
    QString key = QStringLiteral("name");
    QString value = parts.first();
    if (parts.size() >= 3) {
        section = NameFrom(parts[0]);
        key = NameFrom(parts[1]);
        value = parts.mid(2).join(QLatin1Char('\t'));
    }
    if (key.isEmpty())
        key = QStringLiteral("name");
    const QString email = parts.last();
    ini.SetValue(QStringLiteral("user"), QStringLiteral("email"), email);
    ini.SetValue(section, key, value);
    pairs.append({section, key});
    const TIniFile again = RoundTrip(ini, pairs);
    if (again.Value(section, key) != value)
        Finding("a set value did not survive a save",
                QStringLiteral("[%1] %2: %3").arg(section, key, value));
    if (section != QStringLiteral("user") || key != QStringLiteral("email")) {
        if (again.Value(QStringLiteral("user"), QStringLiteral("email")) != email)
            Finding("a set e-mail did not survive a save", email);
    }
    return 0;
}
