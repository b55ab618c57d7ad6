#include "media/probe.h"

#include <string>

#include "media/audio_file.h"
#include "media/text_decode.h"
#include "text/natural_order.h"
#include "text/series.h"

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

records::Known known_or_probe(const records::KnownMap& known, const std::filesystem::path& path, std::uint64_t size,
                              std::uint64_t mtime) {
  const auto it = known.find(text::slash_path(path));
  if (it != known.end() && it->second.size == size && it->second.mtime == mtime && it->second.v >= kProbeVersion) {
    return it->second;
  }
  return known_from_probe(probe_file(path), size, mtime);
}

records::Known known_from_probe(Probed probed, std::uint64_t size, std::uint64_t mtime) {
  records::Known k;
  k.size = size;
  k.mtime = mtime;
  k.dur = probed.dur;
  k.title = std::move(probed.title);
  k.album = std::move(probed.album);
  k.artist = std::move(probed.album_artist.empty() ? probed.artist : probed.album_artist);
  k.track = probed.track;
  k.chapters.reserve(probed.chapters.size());
  for (auto& [start, title] : probed.chapters) k.chapters.push_back({start, std::move(title)});
  k.has_cover = probed.has_cover;
  const std::string series(trim_white_space(probed.series));
  if (!series.empty()) {
    k.series = series;
    k.spart = std::string(trim_white_space(probed.spart));
  } else if (auto reading = text::parse_series(probed.grouping, true)) {
    k.series = std::move(reading->series);
    k.spart = std::move(reading->place);
  }
  k.v = kProbeVersion;
  return k;
}

}  // namespace tavro::media
