#pragma once

#include "words/Bits.h"

#include <QChar>
#include <QCollator>
#include <QString>
#include <QStringList>

// The word list of the current game language, loaded from a word file. Words compare ignoring
// case in the collation of the user's locale. A table of two- and three-letter prefixes lets the
// word finder skip most lookups; it survives reloads, so it only ever gains bits.
class TDictionary
{
public:
    TDictionary();
    ~TDictionary();
    TDictionary(const TDictionary &) = default;
    TDictionary &operator=(const TDictionary &) = default;

    // Replaces the words with the lines of the file. The first load keeps repeated lines; every
    // later one keeps only the first of lines that are equal ignoring case.
    void LoadFromFile(const QString &AFileName);

    void Add(const QString &AWord);
    void Remove(const QString &AWord);
    bool Exists(QStringView AWord) const;
    bool WorthLooking2(QChar AChar1, QChar AChar2) const;
    bool WorthLooking3(QChar AChar1, QChar AChar2, QChar AChar3) const;
    // A letter of a random word: every word weighs the same, whatever its length.
    QChar RandomChar() const;

    // One below the first letter of the first sorted word: the base of the prefix keys.
    QChar NullChar() const { return FNullChar; }
    int PrefixKey(QChar AChar1, QChar AChar2, QChar AChar3) const;
    const QStringList &Words() const { return FWords; }
    int Count() const { return static_cast<int>(FWords.size()); }

private:
    static QStringList ReadLines(const QString &AFileName);
    void ReplaceWords(QStringList ALines);
    void SortLines(QStringList &ALines) const;
    void BuildWorthLookingCache();
    // The first position whose word is not below AWord.
    qsizetype LowerBound(QStringView AWord) const;
    qsizetype IndexOf(QStringView AWord) const;

    QChar FNullChar;
    QStringList FWords;
    bool FSorted = false;
    TBits FWorthLooking3Cache;
    QCollator FCollator;
};
