#pragma once

#include <QtGlobal>

#include <vector>

// A bit set that grows when a bit beyond its end is set and never shrinks.
class TBits
{
public:
    explicit TBits(int ASize);

    int Size() const { return static_cast<int>(FBits.size()); }
    // Raises "Bits index out of range" for an index outside 0 to Size() - 1.
    bool Bit(int AIndex) const;
    // Enlarges the set to AIndex + 1 bits when needed; a negative index raises the same error.
    void SetBit(int AIndex);
    // Like Bit, but an index outside the set answers false instead of raising.
    bool TestBit(int AIndex) const
    {
        return AIndex >= 0 && AIndex < Size() && FBits[static_cast<std::size_t>(AIndex)];
    }

private:
    std::vector<bool> FBits;
};
