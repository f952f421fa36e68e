#include "words/CollationClasses.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

#include <QVarLengthArray>

#include <algorithm>
#include <map>

namespace {

constexpr int CodeUnits = 0x10000;

} // namespace

TCollationClasses::TCollationClasses(const QCollator &ACollator)
    : FCollator(ACollator)
    , FClasses(std::make_unique<std::atomic<quint32>[]>(CodeUnits))
    , FOrderKeys(std::make_unique<std::atomic<quint32>[]>(CodeUnits))
    , FInContraction(CodeUnits, false)
{
    for (int i = 0; i < CodeUnits; ++i)
        FClasses[i].store(Unknown, std::memory_order_relaxed);
    // Only the settings the dictionary uses are mirrored; anything else goes to the collator.
    if (FCollator.caseSensitivity() != Qt::CaseInsensitive || FCollator.numericMode() ||
        FCollator.ignorePunctuation()) {
        FOpaque = true;
        return;
    }
    if (FCollator.locale().language() == QLocale::C)
        return;

    // The same collator that QCollator opens: the locale's BCP 47 name, normalisation on,
    // secondary strength (case ignored), no numeric order, punctuation not ignorable.
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = FCollator.locale().bcp47Name().replace(u'-', u'_').toLatin1();
    FIcu = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
        // QCollator then falls back to case-folded code units too.
        FIcu = nullptr;
        return;
    }
    ucol_setAttribute(FIcu, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(FIcu, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(FIcu, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(FIcu, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    FNfd = unorm2_getNFDInstance(&status);
    FBackwardSecondary = ucol_getAttribute(FIcu, UCOL_FRENCH_COLLATION, &status) == UCOL_ON;
    if (U_FAILURE(status)) {
        FOpaque = true;
        return;
    }
    MarkContractions();
}

std::shared_ptr<const TCollationClasses> TCollationClasses::For(const QCollator &ACollator)
{
    static std::mutex guard;
    static std::map<QString, std::shared_ptr<const TCollationClasses>> made;
    // As QCollator tells them apart: the C locale, or else the locale's BCP 47 name.
    const QLocale locale = ACollator.locale();
    const QString key =
        (locale.language() == QLocale::C ? QStringLiteral("C") : locale.bcp47Name()) +
        QLatin1Char('/') + QString::number(int(ACollator.caseSensitivity())) +
        QString::number(int(ACollator.numericMode())) +
        QString::number(int(ACollator.ignorePunctuation()));
    const std::lock_guard lock(guard);
    std::shared_ptr<const TCollationClasses> &classes = made[key];
    if (!classes)
        classes = std::make_shared<const TCollationClasses>(ACollator);
    return classes;
}

// Appends the order keys of the string's code units, ignorable ones left out; false when one is
// not plain.
template<typename TKeys>
bool TCollationClasses::OrderKeysOf(QStringView AText, TKeys &AKeys) const
{
    for (QChar letter : AText) {
        const quint32 cls = ClassOf(letter);
        if (cls == Complex)
            return false;
        if (cls != Ignorable)
            AKeys.append(FOrderKeys[letter.unicode()].load(std::memory_order_relaxed));
    }
    return true;
}

std::optional<int> TCollationClasses::Compare(QStringView A, QStringView B) const
{
    // The collator puts the empty string below all others, even one of ignorable code units.
    if (A.isEmpty() || B.isEmpty())
        return std::nullopt;
    // Plain code units neither contract nor reorder across their borders, so a common beginning
    // weighs the same on both sides at every level and the rest decides.
    const qsizetype end = std::min(A.size(), B.size());
    qsizetype common = 0;
    for (; common < end && A[common] == B[common]; ++common)
        if (ClassOf(A[common]) == Complex)
            return std::nullopt;
    QVarLengthArray<quint32, 32> a, b;
    if (!OrderKeysOf(A.sliced(common), a) || !OrderKeysOf(B.sliced(common), b))
        return std::nullopt;
    const qsizetype shorter = std::min(a.size(), b.size());
    if (!FIcu) {
        // Case-folded code units, compared one by one, then by length.
        for (qsizetype i = 0; i < shorter; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // An order key holds the primary weight in its high 16 bits and the secondary in the next 8.
    for (qsizetype i = 0; i < shorter; ++i)
        if ((a[i] >> 16) != (b[i] >> 16))
            return (a[i] >> 16) < (b[i] >> 16) ? -1 : 1;
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype k = 0; k < shorter; ++k) {
        const qsizetype i = FBackwardSecondary ? shorter - 1 - k : k;
        const quint32 secondaryA = (a[i] >> 8) & 0xFF, secondaryB = (b[i] >> 8) & 0xFF;
        if (secondaryA != secondaryB)
            return secondaryA < secondaryB ? -1 : 1;
    }
    return 0;
}

TCollationClasses::~TCollationClasses()
{
    if (FIcu)
        ucol_close(FIcu);
}

// A contraction that spans two code units of a string holds a starter after its first code
// unit: the start of the later one's decomposition. Marking the last starter of every
// contraction keeps such strings off the plain path.
void TCollationClasses::MarkContractions()
{
    UErrorCode status = U_ZERO_ERROR;
    USet *contractions = uset_openEmpty();
    ucol_getContractionsAndExpansions(FIcu, contractions, nullptr, true, &status);
    if (U_FAILURE(status)) {
        FOpaque = true;
        uset_close(contractions);
        return;
    }
    const int items = uset_getItemCount(contractions);
    for (int i = 0; i < items && !FOpaque; ++i) {
        UChar32 start = 0, end = 0;
        UChar text[64];
        status = U_ZERO_ERROR;
        const int length = uset_getItem(contractions, i, &start, &end, text, 64, &status);
        if (U_FAILURE(status)) {
            FOpaque = true;
        } else if (length == 0) {
            for (UChar32 c = start; c <= end && c < CodeUnits; ++c)
                FInContraction[static_cast<std::size_t>(c)] = true;
        } else {
            for (int k = length - 1; k >= 1; --k) {
                if (!QChar::isSurrogate(text[k]) && u_getCombiningClass(text[k]) == 0) {
                    FInContraction[text[k]] = true;
                    break;
                }
            }
        }
    }
    uset_close(contractions);
}

// Plain: the decomposition is one starter that begins no contraction across code units, then
// combining marks only, so nothing reorders or contracts across its borders in a string.
bool TCollationClasses::IsPlain(QChar AChar) const
{
    UErrorCode status = U_ZERO_ERROR;
    const UChar text = AChar.unicode();
    UChar decomposed[16];
    const int length = unorm2_normalize(FNfd, &text, 1, decomposed, 16, &status);
    if (U_FAILURE(status) || length < 1)
        return false;
    for (int k = 0; k < length; ++k)
        if (QChar::isSurrogate(decomposed[k]) ||
            (u_getCombiningClass(decomposed[k]) == 0) != (k == 0))
            return false;
    return !FInContraction[decomposed[0]];
}

// The primary and secondary weight of the code unit's one collation element, Ignorable when it
// has none at those levels, Complex when it has more than one or only a secondary weight.
quint32 TCollationClasses::ElementOf(QChar AChar) const
{
    const UChar text = AChar.unicode();
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements *elements = ucol_openElements(FIcu, &text, 1, &status);
    if (U_FAILURE(status))
        return Complex;
    quint32 result = Ignorable;
    int count = 0;
    for (int32_t element = ucol_next(elements, &status);
         U_SUCCESS(status) && element != UCOL_NULLORDER; element = ucol_next(elements, &status)) {
        const quint32 weights = quint32(element) & 0xFFFFFF00u;
        if (weights == 0)
            continue;
        ++count;
        result = weights;
    }
    const bool failed = U_FAILURE(status);
    ucol_closeElements(elements);
    if (failed || count > 1)
        return Complex;
    if (count == 1 &&
        (ucol_primaryOrder(int32_t(result)) == 0 || ucol_secondaryOrder(int32_t(result)) == 0))
        return Complex;
    return result;
}

bool TCollationClasses::UnlikeEveryPlainString(QStringView AText) const
{
    if (!FIcu || FOpaque)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements *elements = ucol_openElements(
        FIcu, reinterpret_cast<const UChar *>(AText.utf16()), int32_t(AText.size()), &status);
    if (U_FAILURE(status))
        return false;
    qsizetype primaries = 0, secondaries = 0;
    bool known = true;
    for (int32_t element = ucol_next(elements, &status);
         U_SUCCESS(status) && element != UCOL_NULLORDER; element = ucol_next(elements, &status)) {
        // A continuation carries the rest of a long weight: counting would mislead.
        if ((quint32(element) & 0xC0u) == 0xC0u)
            known = false;
        primaries += ucol_primaryOrder(element) != 0;
        secondaries += ucol_secondaryOrder(element) != 0;
    }
    known = known && U_SUCCESS(status);
    ucol_closeElements(elements);
    return known && primaries != secondaries;
}

quint32 TCollationClasses::Classify(QChar AChar) const
{
    const std::lock_guard lock(FClassifying);
    if (const quint32 known = FClasses[AChar.unicode()].load(std::memory_order_relaxed);
        known != Unknown)
        return known;
    quint32 result = Complex;
    if (!FOpaque && !AChar.isSurrogate() && !AChar.isNull() && AChar.unicode() != 0xFFFF) {
        if (!FIcu) {
            const char32_t folded = QChar::toCaseFolded(char32_t(AChar.unicode()));
            result = folded < CodeUnits ? (quint32(folded) + 1) << 8 : Complex;
        } else if (IsPlain(AChar)) {
            result = ElementOf(AChar);
        }
    }
    // The order key: the class itself where the collator compares code units; else the primary
    // weight as sort keys hold it (scripts may be reordered), above the secondary weight.
    quint32 orderKey = result;
    if (FIcu && result != Complex && result != Ignorable) {
        const quint32 primary = SortKeyPrimary(AChar);
        if (primary == 0)
            result = Complex;
        orderKey = (primary << 16) | (result & 0xFF00u);
    }
    // Members of one class must compare equal; one that does not is left to the collator.
    if (result != Complex && result != Ignorable) {
        const auto member = FMembers.constFind(result);
        if (member == FMembers.cend())
            FMembers.insert(result, AChar);
        else if (FCollator.compare(QStringView(&AChar, 1), QStringView(&*member, 1)) != 0)
            result = Complex;
    }
    FOrderKeys[AChar.unicode()].store(orderKey, std::memory_order_relaxed);
    FClasses[AChar.unicode()].store(result, std::memory_order_release);
    return result;
}

quint32 TCollationClasses::SortKeyPrimary(QChar AChar) const
{
    const UChar text = AChar.unicode();
    uint8_t key[64];
    const int32_t length = ucol_getSortKey(FIcu, &text, 1, key, int32_t(sizeof key));
    if (length <= 0 || length > int32_t(sizeof key))
        return 0;
    // Primary bytes run up to the level separator 01; no weight byte is below 03.
    int32_t end = 0;
    while (end < length && key[end] > 1)
        ++end;
    if (end == 0 || end > 2)
        return 0;
    return (quint32(key[0]) << 8) | (end == 2 ? key[1] : 0u);
}
