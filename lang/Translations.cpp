/*
 * Loads every language's table once from a JSON resource into the program-wide instance, and
 * answers texts and messages in the chosen interface language, falling back to the text itself.
 */
#include "lang/Translations.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

QHash<QString, QHash<QString, QString>> LoadTables()
{
    QFile file(QStringLiteral(":/lang/translations.json"));
    // qFatal stops the program, so the tables are never built from a missing resource.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The translation table is missing from the program's resources");
    // Text that is not valid JSON yields an empty object, so there are no tables and every lookup
    // returns its key.
    const QJsonObject languages = QJsonDocument::fromJson(file.readAll()).object();
    QHash<QString, QHash<QString, QString>> tables;
    for (auto language = languages.begin(); language != languages.end(); ++language) {
        const QJsonObject entries = language.value().toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            tables[language.key()].insert(entry.key(), entry.value().toString());
    }
    return tables;
}

} // namespace

TTranslations &TTranslations::Instance()
{
    static TTranslations translations;
    return translations;
}

QString TTranslations::InterfaceLanguageFor(const QString &ALanguageName)
{
    // The name is framed with bars before the search, so only whole codes match: "fr" finds
    // "|fr|", while "f" or an empty name gives "en".
    return QStringLiteral("|ru|fr|").contains(QLatin1Char('|') + ALanguageName + QLatin1Char('|'))
               ? ALanguageName
               : QStringLiteral("en");
}

QString TTranslations::SystemLanguageName()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage)
        return QStringLiteral("en");
    return QLocale::languageToCode(system.language(), QLocale::ISO639Part1);
}

TTranslations::TTranslations()
    : FTables(LoadTables())
{}

void TTranslations::SetInterfaceLanguage(const QString &ACode)
{
    FLanguage = InterfaceLanguageFor(ACode);
}

QString TTranslations::Translate(const QString &AText) const
{
    // English needs no table: its texts are the keys.
    if (FLanguage == QStringLiteral("en"))
        return AText;
    // Texts with no entry come back unchanged, and so do texts in a language with no table.
    return FTables.value(FLanguage).value(AText, AText);
}

QString TTranslations::Message(const QString &AKey) const
{
    // Unlike Translate, English is looked up too, so keys such as "BestResult!" get their English
    // wording from the table.
    return FTables.value(FLanguage).value(AKey, AKey);
}

QHash<QString, QStringList> TTranslations::Keys() const
{
    QHash<QString, QStringList> keys;
    for (auto table = FTables.begin(); table != FTables.end(); ++table)
        keys.insert(table.key(), table.value().keys());
    return keys;
}

QString TTranslations::BestResultMessage(int AScore) const
{
    // Every "%d" in the message becomes the score, so 42 fills each one with "42".
    return Message(QStringLiteral("BestResult!"))
        .replace(QStringLiteral("%d"), QString::number(AScore));
}
