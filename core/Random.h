#pragma once

#include <QRandomGenerator>

// The program-wide pseudo-random generator. It is seeded from the clock once at start-up;
// tests reseed it to replay a game exactly.
QRandomGenerator &Random();
void SeedRandom(quint32 ASeed);

// A uniform index in [0, ACount); ACount must be positive.
int RandomIndex(int ACount);
// A uniform number in [0, 1).
double RandomFraction();
