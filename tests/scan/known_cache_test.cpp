// The known-file cache in front of the probe: hits, misses and the Known
// entry a fresh probe becomes.
#include "scan/known_cache.h"

#include <gtest/gtest.h>

#include "fixtures/id3_builder.h"
#include "fixtures/mpeg_builder.h"
#include "fixtures/temp_folder.h"

namespace tavro::scan {
namespace {

using namespace fixtures;
using media::Probed;

// An ID3v2.3 tag with a Latin-1 title, then 20 MPEG frames of the default header. The expected
// probed length is byte count over bit rate: 20 * 417 * 8 / 128000 = 0.52125 s.
Bytes mp3_with_title(std::string_view title) {
  return cat({id3_tag(3, 0, id3_frame(3, "TIT2", latin1_field(title))), mpeg_frames(MpegHeader{}, 20)});
}

// The cached size 100 and mtime 5000 differ from the real file, so a hit can only come from the
// map. A miss probes the file and takes its title and length from it.
TEST(KnownCache, HitsOnlyOnSameSizeMtimeAndCurrentVersion) {
  TempFolder folder;
  const auto path = folder.write("a.mp3", mp3_with_title("From the file"));
  const std::string key = path.string();
  records::Known cached;
  cached.size = 100;
  cached.mtime = 5000;
  cached.dur = 4321.5;  // as a set_dur would have stored it
  cached.title = "Cached";
  cached.v = 2;
  struct Row {
    const char* name;
    std::string key;
    std::uint8_t v;
    std::uint64_t size, mtime;
    bool hit;
  } rows[] = {
      {"same size, mtime, v2", key, 2, 100, 5000, true},
      {"newer version still hits", key, 3, 100, 5000, true},
      {"v1 probes again", key, 1, 100, 5000, false},
      {"other mtime probes again", key, 2, 100, 5001, false},
      {"other size probes again", key, 2, 101, 5000, false},
      {"key differing in letter case misses", folder.path().string() + "/A.mp3", 2, 100, 5000, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    records::KnownMap map;
    // Each row gets a fresh map holding the cached entry under the row's key with the row's
    // version, so rows cannot affect each other.
    records::Known entry = cached;
    entry.v = row.v;
    map[row.key] = entry;
    // Size and mtime come from the arguments, not from the file, which is how the rows stand for a
    // changed file.
    const records::Known got = known_or_probe(map, path, row.size, row.mtime);
    if (row.hit) {
      EXPECT_EQ(got, entry);
    } else {
      // A miss keeps the argument size and mtime, stamps version 2 and fills the rest by probing
      // the real file.
      EXPECT_EQ(got.title, "From the file");
      EXPECT_EQ(got.size, row.size);
      EXPECT_EQ(got.mtime, row.mtime);
      EXPECT_EQ(got.v, 2);
      EXPECT_DOUBLE_EQ(got.dur, 20 * 417 * 8 / 128'000.0);  // 20 frames at 128 kbit/s
    }
  }
}

// On this system a '\' is part of a name: "dup\one/a.mp3" and
// "dup/one/a.mp3" are two files with two keys, and neither finds the other's
// entry. Each entry is found without opening anything: the files do not exist.
TEST(KnownCache, BackslashIsPartOfTheKey) {
  auto entry = [](const char* title) {
    records::Known k;
    k.size = 1;
    k.mtime = 2;
    k.title = title;
    k.v = 2;
    return k;
  };
  records::KnownMap map;
  // These two keys differ only in slash versus backslash, and each must find only its own entry.
  map["/m/dup\\one/a.mp3"] = entry("backslash");
  map["/m/dup/one/a.mp3"] = entry("slash");
  map["/m/pair/a.mp3"] = entry("pair");
  EXPECT_EQ(known_or_probe(map, "/m/dup\\one/a.mp3", 1, 2), entry("backslash"));
  EXPECT_EQ(known_or_probe(map, "/m/dup/one/a.mp3", 1, 2), entry("slash"));
  // A missing file gives an empty current entry that the next rescan keeps.
  records::Known empty;
  empty.size = 1;
  empty.mtime = 2;
  empty.v = 2;
  // Neither key is in the map: a backslash does not match a slash, and Dup does not match dup.
  // Each therefore falls through to a probe of a missing file.
  EXPECT_EQ(known_or_probe(map, "/m/pair\\a.mp3", 1, 2), empty);
  EXPECT_EQ(known_or_probe(map, "/m/Dup/one/a.mp3", 1, 2), empty);
}

// known_from_probe copies the plain fields and passes size and mtime through; only artist, series
// and part are chosen by rule.
TEST(KnownFromProbe, FillsTheRecord) {
  Probed base;
  base.title = "T";
  base.album = "Al";
  base.artist = "Artist";
  base.track = 4;
  base.dur = 12.5;
  base.has_cover = true;
  base.chapters = {{0, "One"}, {6.25, "Two"}};
  struct Row {
    const char* name;
    std::string album_artist, series, spart, grouping;
    std::string artist, want_series, want_spart;
  } rows[] = {
      {"album artist wins", "Band", "", "", "", "Band", "", ""},
      {"empty album artist falls back", "", "", "", "", "Artist", "", ""},
      {"series tag trimmed with its part", "", " Saga ", " 3 ", "Other, Book 9", "Artist", "Saga", "3"},
      {"blank series: grouping parsed, part tag ignored", "", " \xE2\x80\x83 ", "7", "The Ember Road, Book 3", "Artist",
       "The Ember Road", "3"},
      {"blank series and plain grouping: none", "", "", "7", "Just words", "Artist", "", ""},
  };
  // A non-empty album artist replaces the artist. A non-blank series tag wins over the grouping,
  // and both it and its part are trimmed. A blank series lets a grouping of the form "Name, Book
  // N" give series and part, and the part tag is then ignored. A grouping without that form gives
  // neither.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Probed p = base;
    p.album_artist = row.album_artist;
    p.series = row.series;
    p.spart = row.spart;
    p.grouping = row.grouping;
    const records::Known k = known_from_probe(p, 777, 888);
    EXPECT_EQ(k.size, 777u);
    EXPECT_EQ(k.mtime, 888u);
    EXPECT_EQ(k.dur, 12.5);
    EXPECT_EQ(k.title, "T");
    EXPECT_EQ(k.album, "Al");
    EXPECT_EQ(k.artist, row.artist);
    EXPECT_EQ(k.track, 4u);
    EXPECT_EQ(k.chapters, (std::vector<records::KnownChapter>{{0, "One"}, {6.25, "Two"}}));
    EXPECT_TRUE(k.has_cover);
    EXPECT_EQ(k.series, row.want_series);
    EXPECT_EQ(k.spart, row.want_spart);
    // The version is 2 in every row, whatever the input.
    EXPECT_EQ(k.v, 2);
  }
}

}  // namespace
}  // namespace tavro::scan
