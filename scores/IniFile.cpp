/*
 * Reads, edits and writes INI text kept as ordered sections of ordered key/value pairs. Read drops
 * one leading byte order mark and decodes UTF-8, and Parse fills FSections with the nameless
 * section first while recording the numbers of lines it rejects. Value, SetValue and Remove find
 * sections by exact name, and ToBytes escapes values back into lines for Write.
 */
#include "scores/IniFile.h"

#include "core/Error.h"
#include "lang/Translations.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace {

// Values are written on one line; backslashes and line breaks are escaped, and a value with
// blanks at either end is quoted so that they survive.
QString Escape(const QString &AValue)
{
    QString escaped;
    for (QChar c : AValue) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    // A value starting with a quote is quoted too, since Unescape strips one outer pair: "a" is
    // written as ""a"" and read back as "a".
    const bool quote = !escaped.isEmpty() && (escaped.front().isSpace() ||
                                              escaped.back().isSpace() || escaped.front() == u'"');
    return quote ? QLatin1Char('"') + escaped + QLatin1Char('"') : escaped;
}

QString Unescape(QString AValue)
{
    // Parse has already trimmed the value, so blanks kept inside the quotes come back.
    if (AValue.size() >= 2 && AValue.front() == u'"' && AValue.back() == u'"')
        AValue = AValue.mid(1, AValue.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < AValue.size(); ++i) {
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (AValue[i] != u'\\' || i + 1 == AValue.size()) {
            plain += AValue[i];
            continue;
        }
        const QChar next = AValue[++i];
        // Backslash-n and backslash-r become line breaks and any other escaped character stands
        // for itself, so a doubled backslash reads as one.
        plain += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return plain;
}

} // namespace

TIniFile TIniFile::Read(const QString &APath)
{
    TIniFile ini;
    QFile file(APath);
    // A missing file gives an object with no sections at all; SetValue creates them as needed.
    if (!file.exists())
        return ini;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Tr("Cannot read the settings file \"%1\". %2").arg(APath, file.errorString()));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // One mark was dropped above; a second one is a character of the text.
    ini.Parse(QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
                  .decode(bytes));
    return ini;
}

void TIniFile::Parse(const QString &AText)
{
    // Keys before any section belong to the nameless one, which is written first.
    FSections.append(TSection{QString(), {}});
    qsizetype current = 0;
    // Lines are trimmed below, so the carriage return of CRLF line ends goes too.
    const QStringList lines = AText.split(QLatin1Char('\n'));
    for (qsizetype number = 0; number < lines.size(); ++number) {
        const QString line = lines[number].trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[ user ]" names section user, and "[]" finds the nameless section; a repeated
            // header continues the existing section instead of adding one.
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (!Find(name))
                FSections.append(TSection{name, {}});
            current = Find(name) - FSections.data();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Rejected: a line starting with "[" but not ending with "]", a line with no "=", or "="
        // as first character (empty key); the line number recorded is 1-based.
        if (line.startsWith(u'[') || equals <= 0 || current < 0) {
            // After a broken section header the keys belong to no known section: they are
            // left out rather than given to the section before it.
            if (line.startsWith(u'['))
                current = -1;
            FDamagedLines.append(int(number) + 1);
            continue;
        }
        TSection &section = FSections[current];
        const QString key = line.left(equals).trimmed();
        const QString value = Unescape(line.mid(equals + 1).trimmed());
        // A repeated key keeps its first position but takes the later line's value.
        auto entry = std::find_if(section.Entries.begin(), section.Entries.end(),
                                  [&](const auto &AEntry) { return AEntry.first == key; });
        if (entry != section.Entries.end())
            entry->second = value;
        else
            section.Entries.append({key, value});
    }
}

TIniFile::TSection *TIniFile::Find(const QString &ASection)
{
    for (TSection &section : FSections)
        if (section.Name == ASection)
            return &section;
    return nullptr;
}

const TIniFile::TSection *TIniFile::Find(const QString &ASection) const
{
    for (const TSection &section : FSections)
        if (section.Name == ASection)
            return &section;
    return nullptr;
}

std::optional<QString> TIniFile::Value(const QString &ASection, const QString &AKey) const
{
    if (const TSection *section = Find(ASection))
        for (const auto &[key, value] : section->Entries)
            if (key == AKey)
                return value;
    return std::nullopt;
}

void TIniFile::SetValue(const QString &ASection, const QString &AKey, const QString &AValue)
{
    TSection *section = Find(ASection);
    // An unknown section is added at the end, so ToBytes writes it after all the read ones.
    if (!section) {
        FSections.append(TSection{ASection, {}});
        section = &FSections.last();
    }
    for (auto &entry : section->Entries)
        if (entry.first == AKey) {
            entry.second = AValue;
            return;
        }
    section->Entries.append({AKey, AValue});
}

void TIniFile::Remove(const QString &ASection, const QString &AKey)
{
    if (TSection *section = Find(ASection))
        section->Entries.removeIf([&](const auto &AEntry) { return AEntry.first == AKey; });
}

QByteArray TIniFile::ToBytes() const
{
    QString text;
    for (const TSection &section : FSections) {
        // Sections without keys, including the nameless one from Parse and any emptied by Remove,
        // are not written.
        if (section.Entries.isEmpty())
            continue;
        if (!section.Name.isEmpty())
            text += QLatin1Char('[') + section.Name + QStringLiteral("]\n");
        for (const auto &[key, value] : section.Entries)
            text += key + QLatin1Char('=') + Escape(value) + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    // A text that itself starts with a byte order mark gets one more, since reading drops one.
    if (text.startsWith(QChar(0xFEFF)))
        return "\xEF\xBB\xBF" + text.toUtf8();
    return text.toUtf8();
}

void TIniFile::Write(const QString &APath) const
{
    QSaveFile file(APath);
    // The three steps stop at the first failure; QSaveFile replaces APath only on commit, so a
    // failed save leaves the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(ToBytes()) < 0 || !file.commit())
        throw Error(Tr("Cannot write the settings file \"%1\". %2").arg(APath, file.errorString()));
}
