#pragma once

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QStringView>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

struct UCollator;
struct UNormalizer2;

// Sorts UTF-16 code units into classes of the collation that the dictionary compares with
// (the locale's collation ignoring case, or case-folded code units in the C locale). A plain
// code unit maps to one collation element, and neither contractions nor normalisation reach
// across its borders in a string; two strings of plain code units then compare equal exactly when
// their classes, ignorable ones left out, are equal in order. That makes an equality test a hash
// lookup of the classes instead of a binary search of collator calls, and an order test a walk
// over the classes' weights instead of a collator call. Anything else is "complex" and left to the
// collator. One object may serve several threads.
class TCollationClasses
{
public:
    // The class of a code unit that the collation ignores altogether.
    static constexpr quint32 Ignorable = 0;
    // The class of a code unit that only the collator itself can compare.
    static constexpr quint32 Complex = 0xFFFFFFFF;

    explicit TCollationClasses(const QCollator &ACollator);
    // The classes of the collator's settings, made once per process: making them enumerates the
    // collation's contractions, which takes milliseconds.
    static std::shared_ptr<const TCollationClasses> For(const QCollator &ACollator);
    ~TCollationClasses();
    TCollationClasses(const TCollationClasses &) = delete;
    TCollationClasses &operator=(const TCollationClasses &) = delete;

    // Acquiring the class makes the code unit's order key, written before it, readable too.
    quint32 ClassOf(QChar AChar) const
    {
        const quint32 known = FClasses[AChar.unicode()].load(std::memory_order_acquire);
        return known != Unknown ? known : Classify(AChar);
    }

    // The collator's order of two strings of plain code units, below, equal or above zero: all
    // primary weights first, then all secondary weights (from the end where the locale says so).
    // Nothing when either string is empty or holds a code unit that is not plain.
    std::optional<int> Compare(QStringView A, QStringView B) const;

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

    template<typename TKeys>
    bool OrderKeysOf(QStringView AText, TKeys &AKeys) const;
    // The primary weight of a plain code unit as the collator's sort keys hold it, after any
    // reordering of scripts that the locale asks for; 0 when it takes more than two bytes.
    quint32 SortKeyPrimary(QChar AChar) const;

    QCollator FCollator;
    // Null in the C locale, where the collator compares case-folded code units.
    UCollator *FIcu = nullptr;
    // Set when the collation cannot be mirrored; then every code unit is complex.
    bool FOpaque = false;
    // Secondary weights compare from the end of the strings (French accent order of some
    // locales).
    bool FBackwardSecondary = false;
    const UNormalizer2 *FNfd = nullptr;
    // Filled on first use of each code unit. A class once known never changes, so readers need
    // no lock; working one out does (FMembers, the collators).
    std::unique_ptr<std::atomic<quint32>[]> FClasses;
    // Of each code unit with a class: the primary weight as sort keys order it, above the
    // secondary weight. Written before the class, read after it.
    std::unique_ptr<std::atomic<quint32>[]> FOrderKeys;
    mutable std::mutex FClassifying;
    // The first code unit met of each class, to check that its members compare equal.
    mutable QHash<quint32, QChar> FMembers;
    // Starters that some contraction holds after its first code unit.
    std::vector<bool> FInContraction;
};
