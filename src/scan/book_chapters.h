// The chapter list of one book: per file its own marks, else a matching cue
// sheet, else one chapter per file; a book left without any chapter gets
// generated half-hour marks.
//
// Pure functions over the book's records; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/book.h"
#include "records/known.h"
#include "text/cue_sheet.h"

namespace tavro::scan {

// Generated marks stop here, so an absurd duration cannot stall a rescan
// (half-hour steps: 4,096 marks cover more than 80 days).
inline constexpr std::size_t kMaxGeneratedChapters = 4096;
inline constexpr double kGeneratedStep = 1800.0;  // seconds

// `files` carry rel, dur and start; `knowns` are in step with them; `sheets`
// are the book's readable cue sheets in the order of its other files;
// `total_dur` is the book's duration.
std::vector<records::Chapter> book_chapters(const std::vector<records::BFile>& files,
                                            const std::vector<records::Known>& knowns,
                                            const std::vector<text::CueSheet>& sheets,
                                            double total_dur);

// A mark's title: the title itself unless it is empty or only ASCII digits;
// then "Chapter N", N the number it spells, or `k` (the mark's place in its
// file, from 1) when it spells 0, nothing, or more than 64 bits hold.
std::string chapter_title(std::string_view title, std::uint64_t k);

// The generated marks for a book of `total_dur` seconds: "Start", "0:30:00",
// "1:00:00", ... all on file 0 and marked auto.
std::vector<records::Chapter> generated_chapters(double total_dur);

}  // namespace tavro::scan
