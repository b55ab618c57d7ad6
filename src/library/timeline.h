// FileTimeline: where each file of one copy of a book begins, and
// map_progress, which moves a listening place (file rel, seconds into it)
// from one copy of a book to another that may split the audio differently,
// through the place's absolute time in the book.
//
// Pure functions over values; they touch no shared state and are safe from
// any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json/value.h"
#include "pcbooks/pc_book.h"
#include "records/book.h"

namespace tavro::library {

struct TimelineEntry {
  std::string rel;     // the file's path inside the book, as this copy names it
  double start = 0.0;  // seconds from the start of the book
  bool operator==(const TimelineEntry&) const = default;
};

// One entry per file, in the copy's file order.
using FileTimeline = std::vector<TimelineEntry>;

// A file as a copy stores it, before its start is trusted.
struct TimedFile {
  std::string rel;
  double start = 0.0;
  double dur = 0.0;
};

// Keeps the stored starts when any file after the first starts above 0;
// otherwise lays the files out end to end from their durations (a duration
// that is not above 0 counts as 0), so the first file then starts at 0.
FileTimeline normalize_timeline(const std::vector<TimedFile>& files);

FileTimeline book_timeline(const records::Book& book);
FileTimeline pc_book_timeline(const pcbooks::PcBook& book);

// Seconds of slack when choosing the target file, so that a place a hair
// before a file boundary (from float sums) lands in the following file.
inline constexpr double kBoundarySlack = 0.001;

// The place moved from `from` onto `to`:
//  - none when `to` is empty, or when the place names (non-empty `rel`) a
//    file that `from` does not have;
//  - a place that is not an object comes back unchanged;
//  - otherwise a copy with `rel` and `t` (rounded to 0.1 s, halves away from
//    zero; null when not finite) set for `to`, without `marks`, every other
//    member unchanged. A missing or empty `rel` means `t` counts from the
//    start of the book; a missing, negative or non-number `t` counts as 0.
std::optional<json::Value> map_progress(const json::Value& place, const FileTimeline& from,
                                        const FileTimeline& to);

}  // namespace tavro::library
