// End to end: a small generated library, scanned with the real probe, must
// give exactly the book list below. The expected JSON was written by hand
// from the scanner's rules; only the root folder and the byte sizes of the
// generated files are filled in at run time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/id3_builder.h"
#include "fixtures/mp4_builder.h"
#include "fixtures/mpeg_builder.h"
#include "scan/known_cache.h"
#include "records/book.h"
#include "scan/scan_library.h"
#include "temp_tree.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
namespace fx = tavro::fixtures;
using testing::TempTree;

// MPEG-1 Layer III at 48000 Hz: 1152 samples a frame, so 2500 frames last
// exactly 60 s.
constexpr std::uint32_t kFramesPerMinute = 2500;

// Tag and length settings for one generated MP3. Each empty string leaves its frame out. frames is
// the frame count the Xing header declares, and it sets the length at 1152 samples a frame over
// 48000 Hz.
struct Mp3Fields {
  std::string title, album, artist, series, spart;
  std::uint32_t frames = kFramesPerMinute;
  std::vector<std::pair<std::uint32_t, std::string>> chaps;  // start ms, title
  bool picture = false;
};

// Builds an ID3v2.3 tag, then a Xing frame declaring s.frames, then three real MPEG frames. The
// length comes from the declared count, not from the bytes present: 10 * 2500 = 25000 frames read
// as 25000 * 1152 / 48000 = 600 s, though only three frames are written.
fx::Bytes mp3(const Mp3Fields& s) {
  fx::Bytes body;
  // Empty values write no frame. A book with no title or artist tag therefore has none, and the
  // expected names of The Tallow Road and The Glass Orchard come from folder and file names
  // instead.
  auto text = [&](std::string_view id, const std::string& value) {
    if (!value.empty()) fx::append(body, fx::id3_frame(3, id, fx::utf8_field(value)));
  };
  text("TIT2", s.title);
  text("TALB", s.album);
  text("TPE1", s.artist);
  text("MVNM", s.series);
  text("MVIN", s.spart);
  // Element ids ch0, ch1 follow list order, not start order. The Second Lantern lists Night at 45
  // s before Dusk at 0, and the expected chapters come out sorted by start. Each chapter ends 1000
  // ms after it starts.
  int n = 0;
  for (const auto& [start, title] : s.chaps) {
    fx::append(body, fx::id3_frame(3, "CHAP",
                                   fx::chap_data("ch" + std::to_string(n++), start, start + 1000,
                                                 fx::id3_frame(3, "TIT2", fx::utf8_field(title)))));
  }
  // An embedded APIC picture with JPEG start bytes. The Tallow Road expects cover_file to point at
  // the MP3 itself, with cover left empty.
  if (s.picture) {
    fx::append(body, fx::id3_frame(3, "APIC", fx::apic_data("image/jpeg", 3, "", fx::hex("FF D8 FF E0"))));
  }
  fx::MpegHeader h;
  h.rate_index = 1;  // 48000 Hz
  return fx::cat({fx::id3_tag(3, 0, body), fx::xing_frame(h, "Xing", 1, s.frames), fx::mpeg_frames(h, 3)});
}

// A movie duration of 3,600,000 at timescale 1000 gives 3600 s. The chapter deltas are lengths, so
// the starts are running sums: 0, then 600, then 600 + 1200 = 1800 s. These match Prologue, The
// Lamp and Embers in the expected JSON, and the three lengths add up to 3600.
fx::Bytes m4b_first_lantern() {
  fx::Mp4File file;
  file.movie_timescale = 1000;
  file.movie_duration = 3'600'000;
  file.chapter_titles = {"Prologue", "The Lamp", "Embers"};
  file.chapter_timescale = 1000;
  file.chapter_deltas = {600'000, 1'200'000, 1'800'000};
  // The mvi item's two bytes 00 01 give part 1, which leads the order string. The covr item makes
  // the M4B itself the cover_file. Title, album and artist come straight from nam, alb and ART.
  file.ilst_children = fx::cat({
      fx::item_c("nam", 1, fx::str("The First Lantern")),
      fx::item_c("alb", 1, fx::str("The First Lantern")),
      fx::item_c("ART", 1, fx::str("Ilse Marrow")),
      fx::item_c("mvn", 1, fx::str("Lantern Tales")),
      fx::item_c("mvi", 21, fx::hex("00 01")),
      fx::item("covr", 13, fx::hex("FF D8 FF E0 00 10")),
  });
  return fx::build_mp4(file);
}

// Writes generated bytes to a path relative to the temporary tree's root.
void put(const TempTree& tree, const std::string& rel, const fx::Bytes& bytes) {
  fx::write_file(tree.path(rel), bytes);
}

// Six books plus one hidden folder, each set up for one grouping or naming rule. The expected JSON
// below depends on every name, picture size and frame count here.
void make_library(const TempTree& t) {
  // Disc folders of one book; a picture beside them in the parent is not its cover.
  put(t, "lib/Ember Road/Ember Road CD1/01.mp3",
      mp3({.title = "Departure", .album = "Ember Road (Disc 1)", .artist = "Mara Quill"}));
  put(t, "lib/Ember Road/Ember Road CD1/02.mp3",
      mp3({.title = "The Road", .album = "Ember Road (Disc 1)", .artist = "Mara Quill"}));
  put(t, "lib/Ember Road/ember road cd2/01.mp3",
      mp3({.title = "Arrival", .album = "Ember Road (Disc 2)", .artist = "Mara Quill"}));
  // At only 500 bytes this is still the expected cover, because it sits in a disc folder. The
  // 50,000-byte cover.jpg in the parent is not used.
  t.sized("lib/Ember Road/Ember Road CD1/front.jpg", 500);
  t.sized("lib/Ember Road/cover.jpg", 50'000);

  // Duplicate copies; the cover is the picture large enough.
  const std::string glass = "lib/Mara Quillon - The Glass Orchard/";
  // Each track is written twice with identical bytes, the second under a " (1)" name. The expected
  // book keeps only 01 and 02 and counts the two copies in hidden_copies.
  for (const char* n : {"01", "02"}) {
    // n[1] gives Track 1 and Track 2, and 1250 frames make 30 s per file. With no artist tag, the
    // expected author is the folder name before the dash. The expected chapters are titled by file
    // name, not by these tags.
    const fx::Bytes b = mp3({.title = std::string("Track ") + n[1],
                             .album = "The Glass Orchard (Unabridged)",
                             .frames = kFramesPerMinute / 2});
    put(t, glass + n + ".mp3", b);
    put(t, glass + n + " (1).mp3", b);
  }
  // art.jpg at 9000 bytes is the expected cover; small.png at 100 bytes is not.
  t.sized(glass + "art.jpg", 9000);
  t.sized(glass + "small.png", 100);

  // One long file with a cue sheet, an embedded picture and a position file.
  const std::string tallow = "lib/The Tallow Road by T.J. Venn/";
  // No title or artist tag. The expected author T.J. Venn comes from the folder name after "by",
  // and 25000 frames give 600 s.
  put(t, tallow + "book.mp3",
      mp3({.album = "The Tallow Road", .frames = 10 * kFramesPerMinute, .picture = true}));
  // The sheet has CRLF line ends and names Book.mp3 while the file is book.mp3. The expected
  // chapters still come from it: Opening at 0, and The Road at INDEX 05:00:00, that is 5 min 0 s 0
  // frames = 300 s.
  t.file(tallow + "book.cue",
         "REM GENRE Audiobook\r\nTITLE \"The Tallow Road\"\r\nFILE \"Book.mp3\" MP3\r\n"
         "  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
         "  TRACK 02 AUDIO\r\n    TITLE \"The Road\"\r\n    INDEX 01 05:00:00\r\n");
  // Only the name matters here: the expected book lists this path in its sabp array.
  t.file(tallow + "position.sabp.dat", "\xAC\xED\x00\x05");

  // A series across three books: MP4 tags, ID3 tags, and the album text.
  put(t, "lib/Lantern Tales/The First Lantern/first.m4b", m4b_first_lantern());
  // 3 * 2500 / 2 = 3750 frames give 90 s per part. The series and part tags give series Lantern
  // Tales and an order string beginning with "2". Part 2's own chapter Dawn is not in the expected
  // list; its chapter at 90 s is titled Part Two, from its title tag.
  put(t, "lib/Lantern Tales/The Second Lantern/Part 1.mp3",
      mp3({.title = "Part One", .album = "The Second Lantern", .artist = "Ilse Marrow",
           .series = "Lantern Tales", .spart = "2", .frames = 3 * kFramesPerMinute / 2,
           .chaps = {{45'000, "Night"}, {0, "Dusk"}}}));
  put(t, "lib/Lantern Tales/The Second Lantern/Part 2.mp3",
      mp3({.title = "Part Two", .album = "The Second Lantern", .artist = "Ilse Marrow",
           .series = "Lantern Tales", .spart = "2", .frames = 3 * kFramesPerMinute / 2,
           .chaps = {{0, "Dawn"}}}));
  // No title or artist tag. The expected series Lantern Tales and part 3 come from the album's
  // parenthesis, and the author from the file name before the dash. With no chapters, the book
  // gets one automatic chapter, Start, at 0. 5000 frames give 120 s.
  put(t, "lib/Lantern Tales/The Third Lantern/Ilse Marrow - The Third Lantern.mp3",
      mp3({.album = "The Third Lantern (Lantern Tales #3)", .frames = 2 * kFramesPerMinute}));

  // Hidden from the library.
  t.file("lib/Private/.nomedia", "");
  // The .nomedia file hides this folder: secret.mp3 appears neither in the books nor in the known
  // map.
  put(t, "lib/Private/secret.mp3", mp3({.title = "Secret"}));
}

// The JSON as written by hand, laid out for reading: white space outside
// strings is dropped before comparing. $ROOT is the library folder and
// $SIZE(rel) the byte size of a generated file.
constexpr const char* kExpected = R"json(
[
 {"id":"$ROOT/Lantern Tales/The First Lantern",
  "title":"The First Lantern","author":"Ilse Marrow","series":"Lantern Tales",
  "order":"1 The First Lantern Lantern Tales/The First Lantern/",
  "dir":"$ROOT/Lantern Tales/The First Lantern",
  "files":[{"path":"$ROOT/Lantern Tales/The First Lantern/first.m4b","rel":"first.m4b",
            "dur":3600.0,"size":$SIZE(Lantern Tales/The First Lantern/first.m4b),"start":0.0}],
  "chapters":[{"t":0.0,"title":"Prologue","file":0,"auto":false},
              {"t":600.0,"title":"The Lamp","file":0,"auto":false},
              {"t":1800.0,"title":"Embers","file":0,"auto":false}],
  "dur":3600.0,"cover":"","cover_file":"$ROOT/Lantern Tales/The First Lantern/first.m4b",
  "hidden_copies":0,"sabp":[]},
 {"id":"$ROOT/Lantern Tales/The Second Lantern",
  "title":"The Second Lantern","author":"Ilse Marrow","series":"Lantern Tales",
  "order":"2 The Second Lantern Lantern Tales/The Second Lantern/",
  "dir":"$ROOT/Lantern Tales/The Second Lantern",
  "files":[{"path":"$ROOT/Lantern Tales/The Second Lantern/Part 1.mp3","rel":"Part 1.mp3",
            "dur":90.0,"size":$SIZE(Lantern Tales/The Second Lantern/Part 1.mp3),"start":0.0},
           {"path":"$ROOT/Lantern Tales/The Second Lantern/Part 2.mp3","rel":"Part 2.mp3",
            "dur":90.0,"size":$SIZE(Lantern Tales/The Second Lantern/Part 2.mp3),"start":90.0}],
  "chapters":[{"t":0.0,"title":"Dusk","file":0,"auto":false},
              {"t":45.0,"title":"Night","file":0,"auto":false},
              {"t":90.0,"title":"Part Two","file":1,"auto":false}],
  "dur":180.0,"cover":"","cover_file":"","hidden_copies":0,"sabp":[]},
 {"id":"$ROOT/Lantern Tales/The Third Lantern",
  "title":"The Third Lantern","author":"Ilse Marrow","series":"Lantern Tales",
  "order":"3 The Third Lantern Lantern Tales/The Third Lantern/",
  "dir":"$ROOT/Lantern Tales/The Third Lantern",
  "files":[{"path":"$ROOT/Lantern Tales/The Third Lantern/Ilse Marrow - The Third Lantern.mp3",
            "rel":"Ilse Marrow - The Third Lantern.mp3","dur":120.0,
            "size":$SIZE(Lantern Tales/The Third Lantern/Ilse Marrow - The Third Lantern.mp3),
            "start":0.0}],
  "chapters":[{"t":0.0,"title":"Start","file":0,"auto":true}],
  "dur":120.0,"cover":"","cover_file":"","hidden_copies":0,"sabp":[]},
 {"id":"$ROOT/Ember Road|ember road",
  "title":"Ember Road","author":"Mara Quill","series":"",
  "order":"Ember Road/Ember Road",
  "dir":"$ROOT/Ember Road",
  "files":[{"path":"$ROOT/Ember Road/Ember Road CD1/01.mp3","rel":"Ember Road CD1/01.mp3",
            "dur":60.0,"size":$SIZE(Ember Road/Ember Road CD1/01.mp3),"start":0.0},
           {"path":"$ROOT/Ember Road/Ember Road CD1/02.mp3","rel":"Ember Road CD1/02.mp3",
            "dur":60.0,"size":$SIZE(Ember Road/Ember Road CD1/02.mp3),"start":60.0},
           {"path":"$ROOT/Ember Road/ember road cd2/01.mp3","rel":"ember road cd2/01.mp3",
            "dur":60.0,"size":$SIZE(Ember Road/ember road cd2/01.mp3),"start":120.0}],
  "chapters":[{"t":0.0,"title":"Departure","file":0,"auto":false},
              {"t":60.0,"title":"The Road","file":1,"auto":false},
              {"t":120.0,"title":"Arrival","file":2,"auto":false}],
  "dur":180.0,"cover":"$ROOT/Ember Road/Ember Road CD1/front.jpg","cover_file":"",
  "hidden_copies":0,"sabp":[]},
 {"id":"$ROOT/Mara Quillon - The Glass Orchard",
  "title":"The Glass Orchard","author":"Mara Quillon","series":"",
  "order":"Mara Quillon - The Glass Orchard/",
  "dir":"$ROOT/Mara Quillon - The Glass Orchard",
  "files":[{"path":"$ROOT/Mara Quillon - The Glass Orchard/01.mp3","rel":"01.mp3",
            "dur":30.0,"size":$SIZE(Mara Quillon - The Glass Orchard/01.mp3),"start":0.0},
           {"path":"$ROOT/Mara Quillon - The Glass Orchard/02.mp3","rel":"02.mp3",
            "dur":30.0,"size":$SIZE(Mara Quillon - The Glass Orchard/02.mp3),"start":30.0}],
  "chapters":[{"t":0.0,"title":"01","file":0,"auto":false},
              {"t":30.0,"title":"02","file":1,"auto":false}],
  "dur":60.0,"cover":"$ROOT/Mara Quillon - The Glass Orchard/art.jpg","cover_file":"",
  "hidden_copies":2,"sabp":[]},
 {"id":"$ROOT/The Tallow Road by T.J. Venn",
  "title":"The Tallow Road","author":"T.J. Venn","series":"",
  "order":"The Tallow Road by T.J. Venn/",
  "dir":"$ROOT/The Tallow Road by T.J. Venn",
  "files":[{"path":"$ROOT/The Tallow Road by T.J. Venn/book.mp3","rel":"book.mp3",
            "dur":600.0,"size":$SIZE(The Tallow Road by T.J. Venn/book.mp3),"start":0.0}],
  "chapters":[{"t":0.0,"title":"Opening","file":0,"auto":false},
              {"t":300.0,"title":"The Road","file":0,"auto":false}],
  "dur":600.0,"cover":"","cover_file":"$ROOT/The Tallow Road by T.J. Venn/book.mp3",
  "hidden_copies":0,"sabp":["$ROOT/The Tallow Road by T.J. Venn/position.sabp.dat"]}
]
)json";

// Inside a JSON string every character is copied. The character after a backslash is copied
// without a check, so an escaped quote does not close the string. Outside strings, space, tab, CR
// and LF are dropped, so {"a b": 1} becomes {"a b":1}.
std::string drop_layout(std::string_view json) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) out += json[++i];
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out += c;
    }
  }
  return out;
}

// Each pass finds the first remaining $SIZE( marker and takes the text up to the next ')' as a
// path under root. It splices in that file's size in decimal. Each replacement removes its marker,
// so the loop ends when none is left.
std::string fill_sizes(std::string text, const fs::path& root) {
  for (std::size_t at; (at = text.find("$SIZE(")) != std::string::npos;) {
    const std::size_t end = text.find(')', at);
    const std::string rel = text.substr(at + 6, end - at - 6);
    text.replace(at, end - at + 1, std::to_string(fs::file_size(root / rel)));
  }
  return text;
}

// Replaces every $ROOT with the root path as plain text, without escaping, and each search starts
// again from the front.
std::string fill_root(std::string text, const fs::path& root) {
  for (std::size_t at; (at = text.find("$ROOT")) != std::string::npos;) {
    text.replace(at, 5, root.string());
  }
  return text;
}

TEST(GoldenScan, MiniLibraryGivesTheExpectedBooks) {
  TempTree tree;
  make_library(tree);
  // With an empty map every lookup misses, so each file is probed.
  const records::KnownMap old_known;
  const ScanResult result = scan_library(
      {tree.text("lib")},
      [&](const fs::path& path, std::uint64_t size, std::uint64_t mtime) {
        return known_or_probe(old_known, path, size, mtime);
      },
      nullptr);

  // Sizes go in before the layout is dropped, since their file names hold
  // blanks outside any string.
  const fs::path root = tree.path("lib");
  const std::string expected = fill_root(drop_layout(fill_sizes(kExpected, root)), root);
  // Books must match both in content and in order. The expected array stands in ascending byte
  // order of the order field, so the numbered series books come first.
  EXPECT_EQ(records::write_books(result.books), expected);

  // Ten files: three of Ember Road, two of The Glass Orchard, one of The Tallow Road, and one, two
  // and one of the three Lantern Tales books.
  EXPECT_EQ(result.known.size(), 10u);  // copies and the hidden folder are not in it
  EXPECT_EQ(result.known.count(tree.text("lib/Mara Quillon - The Glass Orchard/01 (1).mp3")), 0u);

  // A second scan over the first one's map reads the same books.
  const ScanResult again = scan_library(
      {tree.text("lib")},
      [&](const fs::path& path, std::uint64_t size, std::uint64_t mtime) {
        // No file changed since the first scan, so each size and mtime can match an entry in
        // result.known.
        return known_or_probe(result.known, path, size, mtime);
      },
      nullptr);
  // Books built from cached entries must equal those built from fresh probes, field for field.
  EXPECT_EQ(again.books, result.books);
}

}  // namespace
}  // namespace tavro::scan
