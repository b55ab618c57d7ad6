#include "media/probe.h"

#include <string>

#include "media/audio_file.h"

namespace tavro::media {
namespace {

enum class Reader { kNone, kMp4, kMp3 };

Reader reader_for(const std::filesystem::path& path) {
  const std::string ext = lower_extension(path);
  // "aac" goes to the box reader too: a raw ADTS stream simply has no boxes.
  if (ext == "m4a" || ext == "m4b" || ext == "mp4" || ext == "aac") return Reader::kMp4;
  if (ext == "mp3") return Reader::kMp3;
  return Reader::kNone;
}

std::optional<ProbeOutput> run_reader(const std::filesystem::path& path, bool want_picture) {
  switch (reader_for(path)) {
    case Reader::kMp4: return probe_mp4(path, want_picture);
    case Reader::kMp3: return probe_mp3(path, want_picture);
    case Reader::kNone: break;
  }
  return std::nullopt;
}

}  // namespace

Probed probe_file(const std::filesystem::path& path) {
  auto out = run_reader(path, false);
  return out ? std::move(out->probed) : Probed{};
}

std::optional<Picture> probe_cover(const std::filesystem::path& path) {
  auto out = run_reader(path, true);
  if (!out) return std::nullopt;
  return std::move(out->picture);
}

}  // namespace tavro::media
