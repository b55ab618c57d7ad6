// ReadPlan: how much of a tag or moov box a reader fetches from the file.
#pragma once

namespace tavro::media {

enum class ReadPlan {
  kNeeded,  // only the bytes the parse can look at; the rest stays zero
  kWhole,   // every byte, so tests can check that both give the same facts
};

}  // namespace tavro::media
