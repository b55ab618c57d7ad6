// Helpers shared by the reader tests: write fixture bytes into a temporary
// folder and run a reader on them.
#pragma once

#include <optional>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/temp_folder.h"
#include "media/mp3_reader.h"
#include "media/mp4_reader.h"

namespace tavro::media::testing {

inline std::optional<ProbeOutput> mp4_of(const fixtures::Bytes& bytes, bool want_picture = false) {
  fixtures::TempFolder folder;
  return probe_mp4(folder.write("f.m4b", bytes), want_picture);
}

inline std::optional<ProbeOutput> mp3_of(const fixtures::Bytes& bytes, bool want_picture = false) {
  fixtures::TempFolder folder;
  return probe_mp3(folder.write("f.mp3", bytes), want_picture);
}

}  // namespace tavro::media::testing
