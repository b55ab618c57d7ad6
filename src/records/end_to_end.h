// lay_end_to_end: the one rule for where a book's files begin when only
// their durations are known: each file starts where the durations of the
// files before it end. A duration that is not above zero (zero, negative,
// NaN) adds nothing, so the next file starts at the same time.
// Pure; safe from any thread.
#pragma once

#include <ranges>

namespace tavro::records {

// `files` holds records with double members `dur` and `start` (BFile, or a
// copy's timed files); every `start` is set. Returns the total duration.
template <std::ranges::range Files>
double lay_end_to_end(Files& files) {
  double sum = 0.0;
  for (auto& file : files) {
    file.start = sum;
    if (file.dur > 0) sum += file.dur;  // false for NaN as well
  }
  return sum;
}

}  // namespace tavro::records
