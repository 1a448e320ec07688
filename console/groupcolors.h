#pragma once

#include <QColor>
#include <array>

constexpr int GROUP_COUNT = 32;

// The colour of each group, indexed by group number.
extern const std::array<QColor, GROUP_COUNT> group_colors;
