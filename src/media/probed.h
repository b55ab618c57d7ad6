// Probed and Picture: the facts a format reader takes from one audio file,
// and an embedded cover picture.
//
// Plain value types, freely copied between threads. Every text is already
// trimmed of Unicode White_Space at both ends by the reader that filled it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::media {

// (start in seconds from the start of the file, title)
using ProbedChapter = std::pair<double, std::string>;

// No one source gives a file more chapters than this, as for the generated
// half-hour marks: a few kilobytes of hostile tables could otherwise become
// a hundred thousand entries of known.json for every such file.
inline constexpr std::size_t kMaxFileChapters = 4096;

struct Probed {
  std::string title;
  std::string album;
  std::string artist;
  std::string album_artist;
  std::vector<ProbedChapter> chapters;
  std::string series;
  std::string spart;  // place in the series, as text
  std::string grouping;
  double dur = 0;  // seconds; 0 when unknown
  std::uint32_t track = 0;  // 0 when unknown
  bool has_cover = false;

  friend bool operator==(const Probed&, const Probed&) = default;
};

struct Picture {
  std::string mime;  // "image/jpeg", "image/png", "image/gif" or "image/webp"
  std::vector<std::byte> data;  // the bytes as stored in the file

  friend bool operator==(const Picture&, const Picture&) = default;
};

// What a format reader gives when it could read the file at all. The picture
// is only looked for when the caller asked for it.
struct ProbeOutput {
  Probed probed;
  std::optional<Picture> picture;
};

}  // namespace tavro::media
