/*
 * Holds one generator shared by the whole program. It is created on first use and seeded from the
 * clock, with the high and low halves of the milliseconds mixed.
 */
#include "core/Random.h"

#include <QDateTime>

namespace {

QRandomGenerator &Generator()
{
    // The generator is built on the first call, and SeedRandom later replaces this seed.
    static QRandomGenerator generator(static_cast<quint32>(
        QDateTime::currentMSecsSinceEpoch() ^ (QDateTime::currentMSecsSinceEpoch() >> 32)));
    return generator;
}

} // namespace

QRandomGenerator &Random()
{
    return Generator();
}

void SeedRandom(quint32 ASeed)
{
    Generator().seed(ASeed);
}

int RandomIndex(int ACount)
{
    Q_ASSERT(ACount > 0);
    return Generator().bounded(ACount);
}

double RandomFraction()
{
    return Generator().generateDouble();
}
