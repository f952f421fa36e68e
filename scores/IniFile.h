#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// A small INI file: sections of key=value lines in UTF-8. It keeps every section and key it
// reads, notes lines it cannot make sense of instead of dropping the file, and writes the
// whole file at once, so an interrupted save leaves the old file in place.
class TIniFile
{
public:
    // An empty file when APath does not exist; raises when it exists and cannot be read.
    static TIniFile Read(const QString &APath);

    std::optional<QString> Value(const QString &ASection, const QString &AKey) const;
    void SetValue(const QString &ASection, const QString &AKey, const QString &AValue);
    void Remove(const QString &ASection, const QString &AKey);
    // Lines of the file that were neither a section, a key=value pair, a comment nor empty.
    const QList<int> &DamagedLines() const { return FDamagedLines; }

    QByteArray ToBytes() const;
    // Replaces the file in one step; raises when it cannot be written.
    void Write(const QString &APath) const;

private:
    struct TSection
    {
        QString Name;
        QList<std::pair<QString, QString>> Entries;
    };

    void Parse(const QString &AText);
    TSection *Find(const QString &ASection);
    const TSection *Find(const QString &ASection) const;

    QList<TSection> FSections;
    QList<int> FDamagedLines;
};
