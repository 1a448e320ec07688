#include "screens/groupsbystride.h"

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>

namespace {

// The routing model and the colour table know groups 0 to 31.
constexpr int MAX_GROUPS = 32;
constexpr int NO_GROUP = -1;

} // namespace

QVector<int> groupsByStride(QVector<int> groups, int stride, std::mt19937* shuffle)
{
    if (stride < 1) {
        return groups;
    }
    const int n = groups.size();
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    if (shuffle != nullptr) {
        std::shuffle(order.begin(), order.end(), *shuffle);
    }

    int group = 0;
    for (int i = 0; i < n && group < MAX_GROUPS; i += stride, ++group) {
        const bool whole = i + stride <= n;
        const int end = std::min(i + stride, n);
        for (int p = i; p < end; ++p) {
            groups[order.at(p)] = whole ? group : NO_GROUP;
        }
    }
    return groups;
}

std::mt19937 randomlySeededEngine()
{
    // A full state's worth of seed, not a single word: with one 32-bit word
    // only 2^32 of the engine's orders could ever come up.
    std::random_device device;
    std::array<std::mt19937::result_type, std::mt19937::state_size> seed{};
    std::generate(seed.begin(), seed.end(), std::ref(device));
    std::seed_seq sequence(seed.begin(), seed.end());
    return std::mt19937(sequence);
}

std::mt19937& groupShuffleEngine()
{
    static std::mt19937 engine = randomlySeededEngine();
    return engine;
}
