#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The window texts in the interface language. The language follows the user's locale and is
// fixed once at start-up: Russian or French tables for those locales, English (the texts as
// designed) for every other one.
class TTranslations
{
public:
    // The program-wide table.
    static TTranslations &Instance();

    // "ru" or "fr" for those two-letter language names, "en" for any other.
    static QString InterfaceLanguageFor(const QString &ALanguageName);
    // The two-letter language name of the user's default locale, "en" when there is none.
    static QString SystemLanguageName();

    TTranslations();

    QString InterfaceLanguage() const { return FLanguage; }
    void SetInterfaceLanguage(const QString &ACode);
    // The active table's text for a whole window text; the text itself when there is none.
    QString Translate(const QString &AText) const;
    // The text of a key in the interface language's table, English included.
    QString Message(const QString &AKey) const;
    QString BestResultMessage(int AScore) const;

    // Every key of every language's table, for checking that none is missing.
    QHash<QString, QStringList> Keys() const;

private:
    QHash<QString, QHash<QString, QString>> FTables;
    QString FLanguage = QStringLiteral("en");
};

// A text the program writes itself (messages, footers, accessible names), in the interface
// language; the English text is its key.
inline QString Tr(const char *AEnglish)
{
    return TTranslations::Instance().Message(QString::fromUtf8(AEnglish));
}
