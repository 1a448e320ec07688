#pragma once

#include <QVector>
#include <random>

// Automatic grouping of the room's seats (Duet, Random Duet, Quartet). The
// seats, in list order or shuffled with the engine, are taken in blocks of
// `stride`: the k-th whole block joins group k - 1, a remainder smaller than a
// block joins no group (-1), and at most 32 groups (0 to 31) are made, so
// seats behind the 32nd block keep the group they had. `groups` holds each
// seat's current group, in list order; the result holds its new one. A stride
// below 1 changes nothing.
QVector<int> groupsByStride(QVector<int> groups, int stride, std::mt19937* shuffle = nullptr);

// The engine behind Random Duet: one per process, seeded once, the first time
// it is used, from std::random_device. Tests may assign a seeded engine to it.
std::mt19937& groupShuffleEngine();

// A new engine seeded from std::random_device, as the process's own is.
std::mt19937 randomlySeededEngine();
