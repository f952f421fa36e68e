#pragma once

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringView>

#include <memory>
#include <vector>

struct UCollator;
struct UNormalizer2;

// Sorts UTF-16 code units into classes of the collation that the dictionary compares with
// (the locale's collation ignoring case, or case-folded code units in the C locale). A plain
// code unit maps to one collation element, and neither contractions nor normalisation reach
// across its borders in a string; two strings of plain code units then compare equal exactly when
// their classes, ignorable ones left out, are equal in order. That makes an equality test a hash
// lookup of the classes instead of a binary search of collator calls. Anything else is "complex"
// and left to the collator.
class TCollationClasses
{
public:
    // The class of a code unit that the collation ignores altogether.
    static constexpr quint32 Ignorable = 0;
    // The class of a code unit that only the collator itself can compare.
    static constexpr quint32 Complex = 0xFFFFFFFF;

    explicit TCollationClasses(const QCollator &ACollator);
    ~TCollationClasses();
    TCollationClasses(const TCollationClasses &) = delete;
    TCollationClasses &operator=(const TCollationClasses &) = delete;

    quint32 ClassOf(QChar AChar) const
    {
        const quint32 known = FClasses[AChar.unicode()];
        return known != Unknown ? known : Classify(AChar);
    }

    // True when the string's collation elements hold a different number of primary and secondary
    // weights; a string of plain code units holds as many of each, so the two never compare
    // equal. False whenever that cannot be told.
    bool UnlikeEveryPlainString(QStringView AText) const;

private:
    // Classes of plain code units have their low byte clear, so this never is one.
    static constexpr quint32 Unknown = 1;

    quint32 Classify(QChar AChar) const;
    bool IsPlain(QChar AChar) const;
    quint32 ElementOf(QChar AChar) const;
    void MarkContractions();

    QCollator FCollator;
    // Null in the C locale, where the collator compares case-folded code units.
    UCollator *FIcu = nullptr;
    // Set when the collation cannot be mirrored; then every code unit is complex.
    bool FOpaque = false;
    const UNormalizer2 *FNfd = nullptr;
    // Filled on first use of each code unit; the dictionary is used from one thread only.
    mutable std::vector<quint32> FClasses;
    // The first code unit met of each class, to check that its members compare equal.
    mutable QHash<quint32, QChar> FMembers;
    // Starters that some contraction holds after its first code unit.
    std::vector<bool> FInContraction;
};
