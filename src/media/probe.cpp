/*
 * Sends a file to the MP4 or MP3 reader by its lowercased extension and unwraps the result for the
 * two public calls.
 */
#include "media/probe.h"

#include <string>

#include "base/file_kinds.h"
#include "media/audio_file.h"

namespace tavro::media {
namespace {

std::optional<ProbeOutput> run_reader(const std::filesystem::path& path, bool want_picture) {
  const FileKind* kind = file_kind(lower_extension(path));
  // An unknown extension gives no reader, and the file is never opened.
  switch (kind == nullptr ? TagReader::kNone : kind->tags) {
    case TagReader::kMp4: return probe_mp4(path, want_picture);
    case TagReader::kMp3: return probe_mp3(path, want_picture);
    case TagReader::kNone: break;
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
  // A readable file without a cover still gives nullopt here.
  if (!out) return std::nullopt;
  return std::move(out->picture);
}

}  // namespace tavro::media
