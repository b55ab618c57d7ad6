// The user-defined tag keys that carry a series and the place in it, for
// the MP4 reader's freeform ("----") items and the ID3 reader's "TXXX"
// frames. One table for both, each row saying which format takes the key:
// the two conventions differ ("VOLUME" is an MP4 key only, "MVNM" and
// "MVIN" are ID3 keys only).
// Plain constant data; safe from any thread.
#pragma once

#include <string_view>

namespace tavro::media {

enum class SeriesField { kNone, kSeries, kPart };
enum class TagFamily { kMp4, kId3 };

struct SeriesTag {
  std::string_view key;  // Unicode upper case, as the readers compare it
  SeriesField field;
  bool mp4;
  bool id3;
};

inline constexpr SeriesTag kSeriesTags[] = {
    {"SERIES", SeriesField::kSeries, true, true},
    {"SERIESNAME", SeriesField::kSeries, true, false},
    {"SERIES NAME", SeriesField::kSeries, true, true},
    {"MVNM", SeriesField::kSeries, false, true},
    {"PART", SeriesField::kPart, true, true},
    {"VOLUME", SeriesField::kPart, true, false},
    {"SERIESPART", SeriesField::kPart, true, true},
    {"SERIES-PART", SeriesField::kPart, true, true},
    {"SERIES PART", SeriesField::kPart, true, true},
    {"SERIES NUMBER", SeriesField::kPart, true, true},
    {"MVIN", SeriesField::kPart, false, true},
};

// What an upper-cased key of that format's user tag carries.
constexpr SeriesField series_field(std::string_view upper_key, TagFamily family) {
  for (const SeriesTag& tag : kSeriesTags) {
    if (tag.key == upper_key && (family == TagFamily::kMp4 ? tag.mp4 : tag.id3)) return tag.field;
  }
  return SeriesField::kNone;
}

}  // namespace tavro::media
