// Control characters in tag and cue-sheet texts: real files of every tag
// form the probe reads, scanned into books, once probed now and once from
// the entries an earlier scan left in known.json. Each C0 character, DEL
// and C1 character must read as one blank in the book's texts.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/id3_builder.h"
#include "fixtures/mp4_builder.h"
#include "fixtures/mpeg_builder.h"
#include "media/probe.h"
#include "records/known.h"
#include "scan/file_system.h"
#include "scan/known_cache.h"
#include "scan/scan_library.h"
#include "temp_tree.h"
#include "text/windows_path.h"

namespace tavro::scan {
namespace {

namespace fs = std::filesystem;
namespace fx = tavro::fixtures;
using namespace std::string_literals;
using records::Book;
using testing::TempTree;

// An MP3 of 60 s (MPEG-1 Layer III at 48000 Hz, 2500 frames) behind an
// ID3v2 tag of the given version holding `frames`.
fx::Bytes mp3(std::uint8_t major, const fx::Bytes& frames) {
  fx::MpegHeader h;
  h.rate_index = 1;
  return fx::cat({fx::id3_tag(major, 0, frames), fx::xing_frame(h, "Xing", 1, 2500), fx::mpeg_frames(h, 3)});
}

fx::Bytes frame(std::uint8_t major, std::string_view id, const fx::Bytes& data) {
  return fx::id3_frame(major, id, data);
}

// Two CHAP frames, at 0 and 30 s, titled by TIT2 sub-frames of the given fields.
fx::Bytes chaps(std::uint8_t major, const fx::Bytes& first, const fx::Bytes& second) {
  return fx::cat({
      frame(major, "CHAP", fx::chap_data("c0", 0, 30'000, frame(major, "TIT2", first))),
      frame(major, "CHAP", fx::chap_data("c1", 30'000, 60'000, frame(major, "TIT2", second))),
  });
}

// An M4B of 60 s with the given tag items, chapter text samples (20 s
// apart) and Nero chapters.
fx::Bytes m4b(const fx::Bytes& items, std::vector<std::string> samples = {},
              std::vector<std::pair<double, std::string>> nero = {}) {
  fx::Mp4File file;
  file.chapter_titles = std::move(samples);
  file.chapter_deltas.assign(file.chapter_titles.size(), 20'000);
  file.nero = std::move(nero);
  file.ilst_children = items;
  return fx::build_mp4(file);
}

// A chapter text sample in UTF-16 big-endian behind the mark FE FF.
std::string utf16_sample(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  for (const char16_t u : text) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  }
  return out;
}

void lay_out_library(const TempTree& t) {
  auto put = [&t](std::string_view rel, const fx::Bytes& bytes) { fx::write_file(t.path(rel), bytes); };
  put("lib/Latin/a.mp3", mp3(3, fx::cat({
                                    frame(3, "TALB", fx::latin1_field("Al\x7f" "bum")),
                                    frame(3, "TPE1", fx::latin1_field("Art\x02ist\x85x")),
                                    chaps(3, fx::latin1_field("ch\x01one"), fx::latin1_field("ch\x9ftwo")),
                                })));
  put("lib/Utf8/a.mp3", mp3(4, fx::cat({
                                   frame(4, "TALB", fx::utf8_field("Tag\x01Title\x1b[31m")),
                                   frame(4, "TPE1", fx::utf8_field("Not this one")),
                                   frame(4, "TPE2", fx::utf8_field("Band\xC2\x80Name")),
                                   chaps(4, fx::utf8_field("c\xC2\x9F" "d"), fx::utf8_field("e\x7F" "f")),
                               })));
  put("lib/Utf16/a.mp3", mp3(3, fx::cat({
                                    frame(3, "TALB", fx::utf16_field(u"Al\u0007bum16")),
                                    frame(3, "TPE1", fx::utf16_field(u"Art\u0085ist")),
                                    chaps(3, fx::utf16_field(u"u\u0001one"), fx::utf16_field(u"u\u009Ftwo")),
                                })));
  put("lib/Utf16BE/a.mp3", mp3(4, fx::cat({
                                      frame(4, "TALB", fx::utf16_field(u"Be\u001FAlbum", false, true, 2)),
                                      frame(4, "TPE1", fx::utf16_field(u"Be\u007FArtist", false, true, 2)),
                                  })));
  put("lib/V22/a.mp3", mp3(2, fx::cat({
                                  frame(2, "TAL", fx::latin1_field("Old\x1C" "Album")),
                                  frame(2, "TP1", fx::latin1_field("Old\x0B" "Artist")),
                              })));
  // A one-file book in a folder of a short name takes its title tag.
  put("lib/ab/a.mp3", mp3(3, frame(3, "TIT2", fx::utf8_field("Tag\x01Title\x1b[31m"))));
  put("lib/xy/a.m4b", m4b(fx::item_c("nam", 1, fx::str("Mp4\x7FTitle"))));
  // At the ends a control character goes as a blank there would: trimmed.
  put("lib/gh/a.mp3", mp3(3, frame(3, "TIT2", fx::utf8_field("\x1b[1mBold\xC2\x9C\x07"))));
  // A book of two files: one chapter per file, titled by its title tag.
  put("lib/Two/1.mp3", mp3(3, frame(3, "TIT2", fx::utf8_field("first\x01part"))));
  put("lib/Two/2.mp3", mp3(3, frame(3, "TIT2", fx::latin1_field("second\x85part"))));
  // Series from every tag that names one; all of them read "Se ries", so
  // the books share it and keep it.
  put("lib/SerId3/a.mp3", mp3(3, frame(3, "MVNM", fx::utf8_field("Se\x01ries"))));
  put("lib/SerTxxx/a.mp3", mp3(3, frame(3, "TXXX", fx::txxx_data("SERIES", "Se\x01ries"))));
  put("lib/SerGroup/a.mp3", mp3(3, frame(3, "TIT1", fx::utf8_field("Se\x01ries, Book 2"))));
  put("lib/SerMp4/a.m4b", m4b(fx::item_c("mvn", 1, fx::str("Se\x01ries"))));
  put("lib/SerFree/a.m4b", m4b(fx::freeform_item("SERIES", fx::str("Se\x01ries"))));
  put("lib/QuickTime/a.m4b",
      m4b(fx::cat({fx::item_c("alb", 1, fx::str("mp4\0al\x1f" "bum"s)), fx::item_c("ART", 1, fx::str("mp4\tart"))}),
          {"ctl\x01\x02" "end", "tab\there", utf16_sample(u"u16\u0001x")}));
  put("lib/Nero/a.m4b", m4b(fx::item("aART", 1, fx::str("Alb\x03" "Artist")), {},
                            {{0, "nero\x01one"}, {30, "nero\xC2\x85two"}}));
  // A cue sheet beside a file without chapters of its own.
  put("lib/Cue/book.mp3", mp3(3, {}));
  t.file("lib/Cue/book.cue",
         "FILE \"book.mp3\" MP3\nTRACK 01 AUDIO\nTITLE \"cue\x01one\"\nINDEX 01 00:00:00\n"
         "TRACK 02 AUDIO\nTITLE \"cue\ttwo\xC2\x85!\"\nINDEX 01 00:30:00\n");
  // The sheet names the file as it is; the file's name reads with a blank.
  put("lib/CueName/t\x01" "b.mp3", mp3(3, {}));
  t.file("lib/CueName/s.cue",
         "FILE \"t\x01" "b.mp3\" MP3\nTRACK 01 AUDIO\nTITLE \"x1\"\nINDEX 01 00:00:00\n"
         "TRACK 02 AUDIO\nTITLE \"x2\"\nINDEX 01 00:30:00\n");
  // Text without control characters stays as it is, bytes 80 to 9F inside
  // other characters included.
  put("lib/Plain/a.mp3", mp3(3, fx::cat({
                                    frame(3, "TALB", fx::utf8_field("Caf\u00E9 \u2013 \u0100\u2026")),
                                    frame(3, "TPE1", fx::utf8_field("Ren\u00E9e\u00A0Vo")),
                                })));
}

std::string chapter_titles(const Book& b) {
  std::string out;
  for (const records::Chapter& c : b.chapters) out += (out.empty() ? "" : "|") + c.title;
  return out;
}

struct Row {
  const char* name;
  const char* folder;  // under lib/
  std::function<std::string(const Book&)> text;
  std::string expected;
};

const auto title = [](const Book& b) { return b.title; };
const auto author = [](const Book& b) { return b.author; };
const auto series = [](const Book& b) { return b.series; };

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      {"ID3v2.3 Latin-1 album, DEL", "Latin", title, "Al bum"},
      {"ID3v2.3 Latin-1 artist, C0 and C1 (0x85)", "Latin", author, "Art ist x"},
      {"ID3v2.3 Latin-1 chapter titles", "Latin", chapter_titles, "ch one|ch two"},
      {"ID3v2.4 UTF-8 album with an escape sequence", "Utf8", title, "Tag Title [31m"},
      {"ID3v2.4 UTF-8 album artist, C1 as C2 80", "Utf8", author, "Band Name"},
      {"ID3v2.4 UTF-8 chapter titles", "Utf8", chapter_titles, "c d|e f"},
      {"ID3v2.3 UTF-16 with mark: album", "Utf16", title, "Al bum16"},
      {"ID3v2.3 UTF-16 with mark: artist", "Utf16", author, "Art ist"},
      {"ID3v2.3 UTF-16 with mark: chapter titles", "Utf16", chapter_titles, "u one|u two"},
      {"ID3v2.4 UTF-16 big-endian: album", "Utf16BE", title, "Be Album"},
      {"ID3v2.4 UTF-16 big-endian: artist", "Utf16BE", author, "Be Artist"},
      {"ID3v2.2 album", "V22", title, "Old Album"},
      {"ID3v2.2 artist", "V22", author, "Old Artist"},
      {"ID3 title of a one-file book", "ab", title, "Tag Title [31m"},
      {"MP4 title of a one-file book", "xy", title, "Mp4 Title"},
      {"control characters at the ends of a tag", "gh", title, "[1mBold"},
      {"ID3 titles of the files of a book", "Two", chapter_titles, "first part|second part"},
      {"ID3 series frame", "SerId3", series, "Se ries"},
      {"ID3 user text series", "SerTxxx", series, "Se ries"},
      {"ID3 grouping read as a series", "SerGroup", series, "Se ries"},
      {"MP4 series item", "SerMp4", series, "Se ries"},
      {"MP4 freeform series", "SerFree", series, "Se ries"},
      {"MP4 album with NUL and C0", "QuickTime", title, "mp4 al bum"},
      {"MP4 artist with a tab", "QuickTime", author, "mp4 art"},
      {"QuickTime chapter titles, UTF-8 and UTF-16; one blank each", "QuickTime", chapter_titles,
       "ctl  end|tab here|u16 x"},
      {"MP4 album artist", "Nero", author, "Alb Artist"},
      {"Nero chapter titles", "Nero", chapter_titles, "nero one|nero two"},
      {"cue sheet chapter titles", "Cue", chapter_titles, "cue one|cue two !"},
      {"cue sheet naming a file whose name holds a control character", "CueName", chapter_titles, "x1|x2"},
      {"no control characters: album unchanged", "Plain", title, "Caf\u00E9 \u2013 \u0100\u2026"},
      {"no control characters: artist unchanged", "Plain", author, "Ren\u00E9e\u00A0Vo"},
  };
  return table;
}

// The raw probe result of every audio file under `root`, as known.json
// kept it before control characters were read as blanks.
records::KnownMap earlier_known_json(const fs::path& root) {
  records::KnownMap map;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    if (path.extension() != ".mp3" && path.extension() != ".m4b") continue;
    const FileMeta meta = real_file_system().metadata(path).value();
    map[text::path_text(path)] = known_from_probe(media::probe_file(path), meta.size, meta.mtime);
  }
  auto read_back = records::parse_known(records::write_known(map));
  EXPECT_TRUE(read_back.ok());
  return read_back.ok() ? std::move(read_back).value() : records::KnownMap{};
}

TEST(ReadableTags, ControlCharactersInTagAndCueTextsReadAsBlanks) {
  TempTree tree;
  lay_out_library(tree);
  const std::string lib = tree.text("lib");
  const records::KnownMap earlier = earlier_known_json(tree.path("lib"));
  const records::KnownMap none;
  const std::map<std::string, FileFacts> sources = {
      {"probed now", [&none](const fs::path& p, std::uint64_t size,
                             std::uint64_t mtime) { return known_or_probe(none, p, size, mtime); }},
      {"from an earlier known.json", [&earlier](const fs::path& p, std::uint64_t size, std::uint64_t mtime) {
         const auto it = earlier.find(text::path_text(p));
         EXPECT_NE(it, earlier.end()) << p;
         return it == earlier.end() ? known_or_probe(earlier, p, size, mtime) : it->second;
       }}};
  for (const auto& [source, facts] : sources) {
    SCOPED_TRACE(source);
    const ScanResult result = scan_library({lib}, facts, {});
    std::map<std::string, const Book*> by_folder;
    for (const Book& b : result.books) by_folder[b.dir] = &b;
    for (const Row& row : rows()) {
      SCOPED_TRACE(row.name);
      const auto it = by_folder.find(lib + "/" + row.folder);
      ASSERT_NE(it, by_folder.end());
      EXPECT_EQ(row.text(*it->second), row.expected);
    }
  }
}

}  // namespace
}  // namespace tavro::scan
