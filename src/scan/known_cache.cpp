/*
 * Answers a file's facts from the known map when its size, mtime and probe version still match.
 * Otherwise it probes the file and builds a fresh Known from the result, stamped with
 * kProbeVersion.
 */
#include "scan/known_cache.h"

#include <string>

#include "media/probe.h"
#include "media/text_decode.h"
#include "text/series.h"
#include "text/windows_path.h"

namespace tavro::scan {

records::Known known_or_probe(const records::KnownMap& known, const std::filesystem::path& path, std::uint64_t size,
                              std::uint64_t mtime) {
  // The key is the path's record form as it is (see book_id.h): a '\' in a
  // name must not make "dup\one/a.mp3" meet "dup/one/a.mp3".
  const auto it = known.find(text::path_text(path));
  // A missing key, a changed size or mtime, or an entry from an older probe version all fall
  // through to a fresh probe.
  if (it != known.end() && it->second.size == size && it->second.mtime == mtime && it->second.v >= kProbeVersion) {
    return it->second;
  }
  return known_from_probe(media::probe_file(path), size, mtime);
}

records::Known known_from_probe(media::Probed probed, std::uint64_t size, std::uint64_t mtime) {
  records::Known k;
  k.size = size;
  k.mtime = mtime;
  k.dur = probed.dur;
  k.title = std::move(probed.title);
  k.album = std::move(probed.album);
  // The album artist wins over the track artist when it is not empty.
  k.artist = std::move(probed.album_artist.empty() ? probed.artist : probed.album_artist);
  k.track = probed.track;
  k.chapters.reserve(probed.chapters.size());
  for (auto& [start, title] : probed.chapters) k.chapters.push_back({start, std::move(title)});
  k.has_cover = probed.has_cover;
  const std::string series(media::trim_white_space(probed.series));
  // A series tag that is not blank after trimming wins; otherwise the grouping tag is parsed for a
  // series and place.
  if (!series.empty()) {
    k.series = series;
    k.spart = std::string(media::trim_white_space(probed.spart));
  } else if (auto reading = text::parse_series(probed.grouping, true)) {
    k.series = std::move(reading->series);
    k.spart = std::move(reading->place);
  }
  k.v = kProbeVersion;
  return k;
}

}  // namespace tavro::scan
