/*
 * A growable bit set over std::vector<bool>. Bit rejects both negative and too large indexes with
 * Error. SetBit rejects only negative ones and grows the set as needed. For example, with Size 4,
 * SetBit(9) grows the set to 10 bits, with bits 4 to 8 left false.
 */
#include "words/Bits.h"

#include "core/Error.h"

namespace {

[[noreturn]] void RaiseOutOfRange()
{
    throw Error(QStringLiteral("Bits index out of range"));
}

} // namespace

TBits::TBits(int ASize)
    : FBits(static_cast<std::size_t>(ASize))
{}

bool TBits::Bit(int AIndex) const
{
    if (AIndex < 0 || AIndex >= Size())
        RaiseOutOfRange();
    return FBits[static_cast<std::size_t>(AIndex)];
}

void TBits::SetBit(int AIndex)
{
    if (AIndex < 0)
        RaiseOutOfRange();
    if (AIndex >= Size())
        FBits.resize(static_cast<std::size_t>(AIndex) + 1);
    FBits[static_cast<std::size_t>(AIndex)] = true;
}
