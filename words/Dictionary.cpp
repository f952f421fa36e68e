#include "words/Dictionary.h"

#include "core/Error.h"
#include "core/Random.h"

#include <QCollatorSortKey>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// 40 slots for each of the three letters of a prefix.
constexpr int PrefixTableSize = 40 * 40 * 40;

[[noreturn]] void RaiseListIndex(qsizetype AIndex)
{
    throw Error(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

QString Decode(const QByteArray &AData)
{
    if (AData.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(AData.mid(3));
    if (AData.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)
            .decode(QByteArrayView(AData).sliced(2));
    if (AData.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)
            .decode(QByteArrayView(AData).sliced(2));
    return QString::fromLocal8Bit(AData);
}

// Lines end at CR, LF or CR LF; a NUL ends the text. Empty lines are no words and are skipped.
QStringList SplitLines(QStringView AText)
{
    const qsizetype nul = AText.indexOf(QChar(QChar::Null));
    if (nul >= 0)
        AText.truncate(nul);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= AText.size(); ++i) {
        if (i < AText.size() && AText[i] != u'\r' && AText[i] != u'\n')
            continue;
        if (i > start)
            lines.append(AText.mid(start, i - start).toString());
        if (i + 1 < AText.size() && AText[i] == u'\r' && AText[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return lines;
}

} // namespace

TDictionary::TDictionary()
    : FNullChar(QChar::Null)
    , FWorthLooking3Cache(PrefixTableSize)
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

TDictionary::~TDictionary() = default;

void TDictionary::LoadFromFile(const QString &AFileName)
{
    ReplaceWords(ReadLines(AFileName));
    BuildWorthLookingCache();
}

QStringList TDictionary::ReadLines(const QString &AFileName)
{
    QFile file(AFileName);
    const auto raise = [&] {
        throw Error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QFileInfo(AFileName).absoluteFilePath(), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        raise();
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise();
    return SplitLines(Decode(data));
}

void TDictionary::ReplaceWords(QStringList ALines)
{
    // Sorting once and keeping the first of each run of equal lines gives the same list as
    // inserting the lines one by one into a sorted list that ignores duplicates.
    SortLines(ALines);
    if (FSorted) {
        const auto equal = [this](const QString &A, const QString &B) {
            return FCollator.compare(A, B) == 0;
        };
        ALines.erase(std::unique(ALines.begin(), ALines.end(), equal), ALines.end());
    }
    FWords = std::move(ALines);
    FSorted = true;
}

void TDictionary::SortLines(QStringList &ALines) const
{
    const auto outOfOrder = [this](const QString &A, const QString &B) {
        return FCollator.compare(A, B) > 0;
    };
    // Word files usually come sorted already; one pass tells.
    if (std::adjacent_find(ALines.cbegin(), ALines.cend(), outOfOrder) == ALines.cend())
        return;

    if (FCollator.locale() == QLocale::c()) {
        // Without a locale the collator compares code points cheaply, and its sort keys would
        // not ignore case, so compare directly.
        std::stable_sort(ALines.begin(), ALines.end(), [this](const QString &A, const QString &B) {
            return FCollator.compare(A, B) < 0;
        });
        return;
    }
    // A locale-aware comparison is costly; sort keys make each comparison a byte comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(ALines.size()));
    for (const QString &line : ALines)
        keys.push_back(FCollator.sortKey(line));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype A, qsizetype B) {
        return keys[static_cast<std::size_t>(A)].compare(keys[static_cast<std::size_t>(B)]) < 0;
    });
    QStringList sorted;
    sorted.reserve(ALines.size());
    for (qsizetype index : order)
        sorted.append(std::move(ALines[index]));
    ALines = std::move(sorted);
}

void TDictionary::BuildWorthLookingCache()
{
    if (FWords.isEmpty())
        RaiseListIndex(0);
    FNullChar = QChar(static_cast<char16_t>(FWords.first().front().unicode() - 1));
    for (const QString &word : std::as_const(FWords)) {
        if (word.size() >= 2)
            FWorthLooking3Cache.SetBit(PrefixKey(FNullChar, word[0], word[1]));
        if (word.size() >= 3)
            FWorthLooking3Cache.SetBit(PrefixKey(word[0], word[1], word[2]));
    }
}

int TDictionary::PrefixKey(QChar AChar1, QChar AChar2, QChar AChar3) const
{
    const int base = FNullChar.unicode();
    return (AChar1.unicode() - base) * 1600 + (AChar2.unicode() - base) * 40 +
           (AChar3.unicode() - base);
}

void TDictionary::Add(const QString &AWord)
{
    if (!FSorted) {
        FWords.append(AWord);
        return;
    }
    const qsizetype index = LowerBound(AWord);
    if (index < FWords.size() && FCollator.compare(FWords[index], AWord) == 0)
        return;
    FWords.insert(index, AWord);
}

void TDictionary::Remove(const QString &AWord)
{
    const qsizetype index = IndexOf(AWord);
    if (index >= 0)
        FWords.removeAt(index);
}

bool TDictionary::Exists(QStringView AWord) const
{
    return IndexOf(AWord) >= 0;
}

bool TDictionary::WorthLooking2(QChar AChar1, QChar AChar2) const
{
    return FWorthLooking3Cache.TestBit(PrefixKey(FNullChar, AChar1, AChar2));
}

bool TDictionary::WorthLooking3(QChar AChar1, QChar AChar2, QChar AChar3) const
{
    return FWorthLooking3Cache.TestBit(PrefixKey(AChar1, AChar2, AChar3));
}

QChar TDictionary::RandomChar() const
{
    if (FWords.isEmpty())
        RaiseListIndex(0);
    const QString &word = FWords[RandomIndex(static_cast<int>(FWords.size()))];
    if (word.isEmpty())
        throw Error(QStringLiteral("String index out of range"));
    return word[RandomIndex(static_cast<int>(word.size()))];
}

qsizetype TDictionary::LowerBound(QStringView AWord) const
{
    const auto below = [this](const QString &AEntry, QStringView AValue) {
        return FCollator.compare(AEntry, AValue) < 0;
    };
    return std::lower_bound(FWords.cbegin(), FWords.cend(), AWord, below) - FWords.cbegin();
}

qsizetype TDictionary::IndexOf(QStringView AWord) const
{
    if (FSorted) {
        const qsizetype index = LowerBound(AWord);
        return index < FWords.size() && FCollator.compare(FWords[index], AWord) == 0 ? index : -1;
    }
    for (qsizetype i = 0; i < FWords.size(); ++i)
        if (FCollator.compare(FWords[i], AWord) == 0)
            return i;
    return -1;
}
