#pragma once

#include <QString>
#include <functional>

// What a text cut short ends with: "…".
constexpr char16_t SHORTENED_MARK = 0x2026;

// The longest start of `text` that `fits`, with "…" at its end: cut after a
// whole word where one ends in the second half of what fits, else between
// two letters, never inside one (a surrogate pair, an emoji with its
// modifiers, a letter with its accents). The text itself where it fits
// whole; "…" alone where nothing of it does. A longer text is taken never to
// fit where a shorter one does not.
QString shortenedToFit(const QString& text, const std::function<bool(const QString&)>& fits);
