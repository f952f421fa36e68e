#include "words/Dictionary.h"

#include "core/Error.h"
#include "core/Random.h"
#include "words/CollationClasses.h"

#include <QCollatorSortKey>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <bit>
#include <cstring>
#include <numeric>

namespace {

// 40 slots for each of the three letters of a prefix.
constexpr int PrefixTableSize = 40 * 40 * 40;
// Past this many, the complex words are searched with the collator rather than one by one.
constexpr std::size_t ComplexWordsScanned = 32;

constexpr quint64 HashSeed = 0x243F6A8885A308D3ull;

quint64 HashStep(quint64 AHash, quint32 AClass)
{
    return std::rotl((AHash ^ AClass) * 0x9E3779B97F4A7C15ull, 27);
}

quint64 HashFinal(quint64 AHash)
{
    AHash ^= AHash >> 33;
    AHash *= 0xFF51AFD7ED558CCDull;
    AHash ^= AHash >> 33;
    return AHash;
}

[[noreturn]] void RaiseListIndex(qsizetype AIndex)
{
    throw Error(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

QString Decode(const QByteArray &AData)
{
    if (AData.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(QByteArrayView(AData).sliced(3));
    if (AData.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless)
            .decode(QByteArrayView(AData).sliced(2));
    if (AData.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless)
            .decode(QByteArrayView(AData).sliced(2));
    return QString::fromLocal8Bit(AData);
}

// Whether the word's classes, ignorable ones left out, are exactly AClasses.
bool HasClasses(QStringView AWord, const quint32 *AClasses, qsizetype ACount,
                const TCollationClasses &AClassesOf)
{
    qsizetype k = 0;
    for (QChar letter : AWord) {
        const quint32 cls = AClassesOf.ClassOf(letter);
        if (cls == TCollationClasses::Ignorable)
            continue;
        if (k == ACount || cls != AClasses[k])
            return false;
        ++k;
    }
    return k == ACount;
}

} // namespace

TDictionary::TDictionary()
    : FNullChar(QChar::Null)
    , FWorthLooking3Cache(PrefixTableSize)
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
}

TDictionary::~TDictionary() = default;

void TDictionary::PrepareCollation()
{
    TDictionary().Classes();
}

const TCollationClasses &TDictionary::Classes() const
{
    if (!FClasses)
        FClasses = TCollationClasses::For(FCollator);
    return *FClasses;
}

void TDictionary::LoadFromFile(const QString &AFileName)
{
    {
        QString text = ReadText(AFileName);
        std::vector<TLine> lines = SplitLines(text);
        ReplaceWords(std::move(text), std::move(lines));
    }
#ifdef __GLIBC__
    // The file's text and the load's tables were several megabytes for a moment; hand the pages
    // back rather than keep them for the rest of the game.
    malloc_trim(0);
#endif
    BuildWorthLookingCache();
}

QString TDictionary::ReadText(const QString &AFileName)
{
    QFile file(AFileName);
    const auto raise = [&] {
        throw Error(QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QFileInfo(AFileName).absoluteFilePath(), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        raise();
    // Decoded straight from the file's pages where it can be mapped: no copy of its bytes.
    if (file.size() > 0) {
        if (const uchar *mapped = file.map(0, file.size())) {
            QString text = Decode(QByteArray::fromRawData(reinterpret_cast<const char *>(mapped),
                                                          qsizetype(file.size())));
            file.unmap(const_cast<uchar *>(mapped));
            return text;
        }
        file.unsetError();
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        raise();
    return Decode(data);
}

// Lines end at CR, LF or CR LF; a NUL ends the text. Empty lines are no words and are skipped.
std::vector<TDictionary::TLine> TDictionary::SplitLines(const QString &AText)
{
    QStringView text(AText);
    const qsizetype nul = text.indexOf(QChar(QChar::Null));
    if (nul >= 0)
        text.truncate(nul);
    std::vector<TLine> lines;
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    // As many lines as breaks of the commoner kind, and one after the last: no regrowth of a
    // list of many megabytes.
    const auto breaks = [&](char16_t ABreak) { return std::count(data, data + size, ABreak); };
    lines.reserve(std::size_t(std::max(breaks(u'\n'), breaks(u'\r'))) + 1);
    qsizetype start = 0;
    for (qsizetype end = 0; end <= size; ++end) {
        if (end < size && data[end] != u'\n' && data[end] != u'\r')
            continue;
        if (end > start)
            lines.push_back(TLine{quint32(start), quint32(end - start)});
        if (end + 1 < size && data[end] == u'\r' && data[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void TDictionary::ReplaceWords(QString AText, std::vector<TLine> ALines)
{
    const auto view = [&](const TLine &ALine) {
        return QStringView(AText).sliced(ALine.Start, ALine.Length);
    };
    // Word files usually come sorted already: one pass tells, and finds the repeated lines.
    // Sorting once and keeping the first of each run of equal lines gives the same list as
    // inserting the lines one by one into a sorted list that ignores duplicates.
    // Repeats are dropped in place: a second list of the lines would raise the load's peak.
    // Words of plain letters compare by their classes; the others ask the collator.
    const TCollationClasses &classes = Classes();
    const auto compare = [&](QStringView A, QStringView B) {
        const std::optional<int> order = classes.Compare(A, B);
        return order ? *order : FCollator.compare(A, B);
    };
    std::size_t kept = 0;
    std::size_t i = 0;
    for (; i < ALines.size(); ++i) {
        const int order = i == 0 ? -1 : compare(view(ALines[i - 1]), view(ALines[i]));
        if (order > 0)
            break;
        if (order < 0 || !FSorted)
            ALines[kept++] = ALines[i];
    }
    const bool sorted = i == ALines.size();
    // Repeats dropped before an unsorted line was met would be dropped after the sort too.
    ALines.erase(ALines.begin() + qsizetype(kept), ALines.begin() + qsizetype(i));
    if (!sorted) {
        SortLines(AText, ALines);
        if (FSorted) {
            const auto equal = [&](const TLine &A, const TLine &B) {
                return FCollator.compare(view(A), view(B)) == 0;
            };
            ALines.erase(std::unique(ALines.begin(), ALines.end(), equal), ALines.end());
        }
    }
    FStore = BuildStore(std::move(AText), ALines);
    FSorted = true;
}

void TDictionary::SortLines(const QString &AText, std::vector<TLine> &ALines) const
{
    const auto view = [&](const TLine &ALine) {
        return QStringView(AText).sliced(ALine.Start, ALine.Length);
    };
    if (FCollator.locale() == QLocale::c()) {
        // Without a locale the collator compares code points cheaply, and its sort keys would
        // not ignore case, so compare directly.
        std::stable_sort(ALines.begin(), ALines.end(), [&](const TLine &A, const TLine &B) {
            return FCollator.compare(view(A), view(B)) < 0;
        });
        return;
    }
    // A locale-aware comparison is costly; sort keys make each comparison a byte comparison.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(ALines.size());
    for (const TLine &line : ALines)
        keys.push_back(FCollator.sortKey(view(line).toString()));
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t A, std::size_t B) { return keys[A].compare(keys[B]) < 0; });
    std::vector<TLine> sorted;
    sorted.reserve(ALines.size());
    for (std::size_t index : order)
        sorted.push_back(ALines[index]);
    ALines = std::move(sorted);
}

std::shared_ptr<const TDictionary::TStore>
TDictionary::BuildStore(QString AText, const std::vector<TLine> &ALines) const
{
    auto store = std::make_shared<TStore>();
    qsizetype letters = 0;
    bool inOrder = true;
    quint32 previousEnd = 0;
    for (const TLine &line : ALines) {
        letters += line.Length;
        inOrder = inOrder && line.Start >= previousEnd;
        previousEnd = line.Start + line.Length;
    }
    store->Offsets.reserve(ALines.size() + 1);
    quint32 offset = 0;
    if (inOrder) {
        // Each word moves left over the line breaks before it, within the file's own text: a
        // second buffer of the words would raise the load's peak by its size.
        char16_t *text = reinterpret_cast<char16_t *>(AText.data());
        for (const TLine &line : ALines) {
            std::memmove(text + offset, text + line.Start, line.Length * sizeof(char16_t));
            offset += line.Length;
            store->Offsets.push_back(offset);
        }
        AText.truncate(letters);
        AText.squeeze();
        store->Text = std::move(AText);
    } else {
        store->Text.resize(letters);
        char16_t *out = reinterpret_cast<char16_t *>(store->Text.data());
        const char16_t *in = reinterpret_cast<const char16_t *>(AText.utf16());
        for (const TLine &line : ALines) {
            std::copy_n(in + line.Start, line.Length, out + offset);
            offset += line.Length;
            store->Offsets.push_back(offset);
        }
        AText.clear();
    }
    FillTable(*store);
    return store;
}

void TDictionary::FillTable(TStore &AStore) const
{
    const std::size_t count = std::size_t(AStore.Count());
    std::size_t slots = 16;
    while (slots < count + count / 2 + 1)
        slots *= 2;
    AStore.Table.assign(slots, 0);
    AStore.IndexBits = std::bit_width(count);
    const quint64 mask = slots - 1;
    const TCollationClasses &classesOf = Classes();
    // The hash of a word of plain code units; none for the others.
    const auto hashOf = [&](std::size_t AIndex) -> std::optional<quint64> {
        const QStringView word = AStore.Word(qsizetype(AIndex));
        if (word.isEmpty()) // the collator puts the empty word below all others
            return std::nullopt;
        quint64 hash = HashSeed;
        for (QChar letter : word) {
            const quint32 cls = classesOf.ClassOf(letter);
            if (cls == TCollationClasses::Complex)
                return std::nullopt;
            if (cls != TCollationClasses::Ignorable)
                hash = HashStep(hash, cls);
        }
        return HashFinal(hash);
    };
    // The words' slots are asked for some words ahead, so that they are on their way into the
    // cache when their turn comes: filling the table in word order waits on one miss per word.
    constexpr std::size_t ahead = 16;
    std::array<std::optional<quint64>, ahead> upcoming;
    const auto hashAhead = [&](std::size_t AIndex) {
        std::optional<quint64> &hash = upcoming[AIndex % ahead];
        hash = hashOf(AIndex);
        if (hash)
            __builtin_prefetch(&AStore.Table[*hash & mask]);
    };
    for (std::size_t i = 0; i < std::min(ahead, count); ++i)
        hashAhead(i);
    const int bits = AStore.IndexBits;
    const quint32 indexMask = bits >= 32 ? ~0u : (1u << bits) - 1;
    QVarLengthArray<quint32, 16> classes;
    for (std::size_t i = 0; i < count; ++i) {
        const std::optional<quint64> next = upcoming[i % ahead];
        if (i + ahead < count)
            hashAhead(i + ahead);
        if (!next) {
            AStore.ComplexWords.push_back(quint32(i));
            continue;
        }
        const quint64 hash = *next;
        const quint32 tag = bits >= 32 ? 0 : quint32(hash >> (32 + bits));
        quint64 slot = hash & mask;
        bool repeated = false;
        for (; AStore.Table[slot] != 0 && !repeated; slot = (slot + 1) & mask) {
            const quint32 other = AStore.Table[slot];
            if ((other >> bits) != tag)
                continue;
            classes.clear();
            for (QChar letter : AStore.Word(qsizetype(i)))
                if (const quint32 cls = classesOf.ClassOf(letter);
                    cls != TCollationClasses::Ignorable)
                    classes.append(cls);
            repeated = HasClasses(AStore.Word((other & indexMask) - 1), classes.constData(),
                                  classes.size(), classesOf);
        }
        // Of words that compare equal, the first is enough to answer Exists.
        if (!repeated)
            AStore.Table[slot] = (tag << bits) | quint32(i + 1);
    }
}

bool TDictionary::FindPlain(const quint32 *AClasses, qsizetype ACount, quint64 AHash) const
{
    const TStore &store = *FStore;
    const quint64 mask = store.Table.size() - 1;
    const int bits = store.IndexBits;
    const quint32 tag = bits >= 32 ? 0 : quint32(AHash >> (32 + bits));
    const quint32 indexMask = bits >= 32 ? ~0u : (1u << bits) - 1;
    const TCollationClasses &classesOf = *FClasses;
    for (quint64 slot = AHash & mask; store.Table[slot] != 0; slot = (slot + 1) & mask) {
        const quint32 entry = store.Table[slot];
        if ((entry >> bits) == tag &&
            HasClasses(store.Word((entry & indexMask) - 1), AClasses, ACount, classesOf))
            return true;
    }
    return false;
}

// A word with an accent that the collation weighs apart (ё, é) equals no word of plain letters,
// so only the words that are not plain need the collator.
bool TDictionary::ExistsComplex(QStringView AWord) const
{
    if (Classes().UnlikeEveryPlainString(AWord))
        return MatchesComplexWord(AWord);
    return IndexOf(AWord) >= 0;
}

bool TDictionary::MatchesComplexWord(QStringView AWord) const
{
    const std::vector<quint32> &complex = FStore->ComplexWords;
    if (complex.empty())
        return false;
    if (complex.size() > ComplexWordsScanned)
        return IndexOf(AWord) >= 0;
    return std::any_of(complex.cbegin(), complex.cend(), [&](quint32 AIndex) {
        return FCollator.compare(FStore->Word(AIndex), AWord) == 0;
    });
}

void TDictionary::BuildWorthLookingCache()
{
    if (Count() == 0)
        RaiseListIndex(0);
    FNullChar = QChar(static_cast<char16_t>(Word(0).front().unicode() - 1));
    for (int i = 0; i < Count(); ++i) {
        const QStringView word = Word(i);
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

QStringList TDictionary::Words() const
{
    QStringList words;
    words.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        words.append(Word(i).toString());
    return words;
}

void TDictionary::Add(const QString &AWord)
{
    // Nothing in the game adds words; rebuilding the store keeps the lookups simple.
    qsizetype index = Count();
    if (FSorted) {
        index = LowerBound(AWord);
        if (index < Count() && FCollator.compare(Word(int(index)), AWord) == 0)
            return;
    }
    QString text = FStore ? FStore->Text : QString();
    std::vector<TLine> lines;
    lines.reserve(std::size_t(Count()) + 1);
    for (int i = 0; i < Count(); ++i)
        lines.push_back(TLine{FStore->Offsets[std::size_t(i)], quint32(Word(i).size())});
    lines.insert(lines.begin() + index, TLine{quint32(text.size()), quint32(AWord.size())});
    text.append(AWord);
    FStore = BuildStore(std::move(text), lines);
}

void TDictionary::Remove(const QString &AWord)
{
    const qsizetype index = IndexOf(AWord);
    if (index < 0)
        return;
    std::vector<TLine> lines;
    for (int i = 0; i < Count(); ++i)
        if (i != index)
            lines.push_back(TLine{FStore->Offsets[std::size_t(i)], quint32(Word(i).size())});
    FStore = BuildStore(FStore->Text, lines);
}

bool TDictionary::Exists(QStringView AWord) const
{
    if (Count() == 0)
        return false;
    if (AWord.isEmpty())
        return IndexOf(AWord) >= 0;
    const TCollationClasses &classesOf = Classes();
    QVarLengthArray<quint32, 16> classes;
    quint64 hash = HashSeed;
    for (QChar letter : AWord) {
        const quint32 cls = classesOf.ClassOf(letter);
        if (cls == TCollationClasses::Complex)
            return ExistsComplex(AWord);
        if (cls == TCollationClasses::Ignorable)
            continue;
        classes.append(cls);
        hash = HashStep(hash, cls);
    }
    return FindPlain(classes.constData(), classes.size(), HashFinal(hash)) ||
           MatchesComplexWord(AWord);
}

TDictionary::TCandidates::TCandidates(const TDictionary &ADictionary, QStringView ARun, int AStart)
    : FDictionary(ADictionary)
    , FRun(ARun)
    , FStart(AStart)
    , FNext(AStart)
    , FHash(HashSeed)
{}

bool TDictionary::TCandidates::Exists(int AEnd)
{
    const QStringView word = FRun.sliced(FStart, AEnd - FStart + 1);
    if (FDictionary.Count() == 0)
        return false;
    const TCollationClasses &classesOf = FDictionary.Classes();
    for (; FNext <= AEnd && !FComplex; ++FNext) {
        const quint32 cls = classesOf.ClassOf(FRun[FNext]);
        FComplex = cls == TCollationClasses::Complex;
        if (cls != TCollationClasses::Ignorable && !FComplex) {
            FClasses.append(cls);
            FHash = HashStep(FHash, cls);
        }
    }
    if (FComplex)
        return FDictionary.ExistsComplex(word);
    return FDictionary.FindPlain(FClasses.constData(), FClasses.size(), HashFinal(FHash)) ||
           FDictionary.MatchesComplexWord(word);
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
    if (Count() == 0)
        RaiseListIndex(0);
    const QStringView word = Word(RandomIndex(Count()));
    if (word.isEmpty())
        throw Error(QStringLiteral("String index out of range"));
    return word[RandomIndex(static_cast<int>(word.size()))];
}

qsizetype TDictionary::LowerBound(QStringView AWord) const
{
    qsizetype low = 0, high = Count();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (FCollator.compare(Word(int(middle)), AWord) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

qsizetype TDictionary::IndexOf(QStringView AWord) const
{
    if (FSorted) {
        const qsizetype index = LowerBound(AWord);
        return index < Count() && FCollator.compare(Word(int(index)), AWord) == 0 ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (FCollator.compare(Word(i), AWord) == 0)
            return i;
    return -1;
}
