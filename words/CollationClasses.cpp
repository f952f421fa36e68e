#include "words/CollationClasses.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>

namespace {

constexpr int CodeUnits = 0x10000;

} // namespace

TCollationClasses::TCollationClasses(const QCollator &ACollator)
    : FCollator(ACollator)
    , FClasses(CodeUnits, Unknown)
    , FInContraction(CodeUnits, false)
{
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
    if (U_FAILURE(status)) {
        FOpaque = true;
        return;
    }
    MarkContractions();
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
    quint32 result = Complex;
    if (!FOpaque && !AChar.isSurrogate() && !AChar.isNull() && AChar.unicode() != 0xFFFF) {
        if (!FIcu) {
            const char32_t folded = QChar::toCaseFolded(char32_t(AChar.unicode()));
            result = folded < CodeUnits ? (quint32(folded) + 1) << 8 : Complex;
        } else if (IsPlain(AChar)) {
            result = ElementOf(AChar);
        }
    }
    // Members of one class must compare equal; one that does not is left to the collator.
    if (result != Complex && result != Ignorable) {
        const auto member = FMembers.constFind(result);
        if (member == FMembers.cend())
            FMembers.insert(result, AChar);
        else if (FCollator.compare(QStringView(&AChar, 1), QStringView(&*member, 1)) != 0)
            result = Complex;
    }
    FClasses[AChar.unicode()] = result;
    return result;
}
