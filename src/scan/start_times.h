// Start times of a book's files: each file starts where the positive
// durations before it end.
//
// Pure; safe from any thread.
#pragma once

#include <vector>

#include "records/book.h"

namespace tavro::scan {

// Sets every file's `start` and returns the book's total duration. A zero,
// negative or NaN duration adds nothing, so the next file starts at the
// same time.
double assign_start_times(std::vector<records::BFile>& files);

}  // namespace tavro::scan
