#pragma once

#include "words/Bits.h"

#include <QChar>
#include <QCollator>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <memory>
#include <vector>

class TCollationClasses;

// The word list of the current game language, loaded from a word file. Words compare ignoring
// case in the collation of the user's locale. A table of two- and three-letter prefixes lets the
// word finder skip most lookups; it survives reloads, so it only ever gains bits.
//
// The words live in one buffer with their offsets, shared between copies of the dictionary, and
// a hash of their collation classes answers Exists without calling the collator (words that only
// the collator can compare are still looked up with it).
class TDictionary
{
public:
    TDictionary();
    ~TDictionary();
    TDictionary(const TDictionary &) = default;
    TDictionary &operator=(const TDictionary &) = default;

    // Makes, ahead of the first load, what comparing words in the current locale needs; any
    // thread may call it. The first load otherwise spends milliseconds on it.
    static void PrepareCollation();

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
    int Count() const { return FStore ? FStore->Count() : 0; }
    QStringView Word(int AIndex) const { return FStore->Word(AIndex); }
    // A copy of every word in list order, for callers that want a list.
    QStringList Words() const;

    // Looks up the candidates that start at one position of a letter run, longer and longer,
    // without hashing the shared beginning again. Keeps references to the run and dictionary.
    class TCandidates
    {
    public:
        TCandidates(const TDictionary &ADictionary, QStringView ARun, int AStart);
        // Whether the letters from the start up to and including AEnd form a word; AEnd must
        // grow from one call to the next.
        bool Exists(int AEnd);

    private:
        const TDictionary &FDictionary;
        QStringView FRun;
        int FStart;
        int FNext;
        bool FComplex = false;
        quint64 FHash;
        QVarLengthArray<quint32, 16> FClasses;
    };

private:
    struct TStore
    {
        QString Text;
        // Word i is Text[Offsets[i], Offsets[i + 1]).
        std::vector<quint32> Offsets{0};
        // Open addressing over the words made of plain code units: index + 1 in the low bits,
        // the high bits of the hash above them; 0 is a free slot.
        std::vector<quint32> Table;
        int IndexBits = 0;
        // Words with a code unit that only the collator can compare.
        std::vector<quint32> ComplexWords;

        int Count() const { return int(Offsets.size()) - 1; }
        QStringView Word(qsizetype AIndex) const
        {
            return QStringView(Text).sliced(Offsets[std::size_t(AIndex)],
                                            Offsets[std::size_t(AIndex) + 1] -
                                                Offsets[std::size_t(AIndex)]);
        }
    };
    struct TLine
    {
        quint32 Start;
        quint32 Length;
    };

    static QString ReadText(const QString &AFileName);
    static std::vector<TLine> SplitLines(const QString &AText);
    void ReplaceWords(QString AText, std::vector<TLine> ALines);
    void SortLines(const QString &AText, std::vector<TLine> &ALines) const;
    // The lines of AText, in this order, as the store's words; the text's buffer becomes the
    // store's when the lines stand in it in order.
    std::shared_ptr<const TStore> BuildStore(QString AText, const std::vector<TLine> &ALines) const;
    // The hash table of the store's words of plain code units, and its list of the others.
    void FillTable(TStore &AStore) const;
    void BuildWorthLookingCache();
    const TCollationClasses &Classes() const;
    bool FindPlain(const quint32 *AClasses, qsizetype ACount, quint64 AHash) const;
    bool MatchesComplexWord(QStringView AWord) const;
    bool ExistsComplex(QStringView AWord) const;
    // The first position whose word is not below AWord, by the collator.
    qsizetype LowerBound(QStringView AWord) const;
    // By the collator: the reference that the hash lookup agrees with.
    qsizetype IndexOf(QStringView AWord) const;

    QChar FNullChar;
    std::shared_ptr<const TStore> FStore;
    bool FSorted = false;
    TBits FWorthLooking3Cache;
    QCollator FCollator;
    // Shared by copies and by every dictionary of the same collation, made on first use.
    mutable std::shared_ptr<const TCollationClasses> FClasses;
};
