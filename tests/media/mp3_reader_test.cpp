/*
 * Table-driven GoogleTest cases for the MP3 reader: ID3 text decoding and terminator search,
 * ID3v2.2 to v2.4 frames turned into Probed fields, pictures, chapters and tag-level flags, then
 * the duration taken from Xing, Info or VBRI headers or estimated from the file size. Most rows
 * build a whole file with the fixture builders (id3_tag, id3_frame, mpeg_frames), run it through
 * mp3_of and compare the probed facts. A few rows call the lower-level decoders directly. Each row
 * is named through SCOPED_TRACE, so a failure points at its case.
 */
#include "media/mp3_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/id3_builder.h"
#include "fixtures/mpeg_builder.h"
#include "media/id3_frames.h"
#include "media/id3_tag.h"
#include "media/id3_text.h"
#include "test_files.h"

namespace tavro::media {
namespace {

using namespace fixtures;
using testing::mp3_of;

// The duration rows that estimate from size use 128,000 bit/s, the rate of frames built from this
// header.
const MpegHeader kCbr128{};  // MPEG-1, 128 kbit/s, 44100 Hz, stereo

// A v2.3 tag of the given frames, then ten plain frames.
Bytes tagged(std::uint8_t major, const Bytes& frames, std::uint8_t flags = 0) {
  // The tag comes first and ten kCbr128 frames follow, so every tagged file has audio right after
  // its tag.
  return cat({id3_tag(major, flags, frames), mpeg_frames(kCbr128, 10)});
}

// The bytes of a UTF-16 field after its encoding byte.
Bytes utf16_text(std::u16string_view text) {
  const Bytes field = utf16_field(text);
  // Drops the encoding byte so the UTF-16 text can follow another field inside the same frame, as
  // in the TXXX value and APIC description rows.
  return Bytes(field.begin() + 1, field.end());
}

Probed facts_of(const Bytes& file) {
  auto out = mp3_of(file);
  // A file mp3_of rejects yields a default Probed, so such rows compare as empty fields.
  return out ? out->probed : Probed{};
}

// The first byte selects the encoding, and an unknown value such as 7 is read as Latin-1. Output
// is UTF-8, so the single Latin-1 byte 0xE9 becomes two bytes. UTF-8 text is trimmed of Unicode
// spaces, and invalid bytes become U+FFFD. A UTF-16 byte-order mark overrides the encoding number;
// without a mark, encoding 1 is read little-endian and 2 big-endian. An odd last UTF-16 byte is
// dropped, and text ends at the first NUL of its width.
TEST(Id3Text, DecodesTheFourEncodings) {
  struct Row {
    const char* name;
    Bytes field;
    std::string text;
  } rows[] = {
      {"empty", {}, ""},
      {"latin-1", latin1_field("Caf\xE9"), "Caf\xC3\xA9"},
      {"unknown encoding as latin-1", cat({u8(7), str("\xA9")}), "\xC2\xA9"},
      {"utf-8 trimmed", utf8_field(" \xE2\x80\x83Zw\xC3\xB6lf\xC2\xA0 "), "Zw\xC3\xB6lf"},
      {"utf-8 invalid replaced", utf8_field("a\xFF" "b"), "a\xEF\xBF\xBD" "b"},
      {"utf-16 mark FF FE with encoding 2 is little-endian", utf16_field(u"Hi", true, false, 2), "Hi"},
      {"utf-16 mark FE FF with encoding 1 is big-endian", utf16_field(u"Hi", true, true, 1), "Hi"},
      {"encoding 1 without mark is little-endian", utf16_field(u"Hi", false, false, 1), "Hi"},
      {"encoding 2 without mark is big-endian", utf16_field(u"Hi", false, true, 2), "Hi"},
      {"utf-16 surrogate pair", utf16_field(u"\U0001F600", true), "\xF0\x9F\x98\x80"},
      {"utf-16 odd trailing byte dropped", cat({utf16_field(u"A", true), u8(0x42)}), "A"},
      {"cut at the first NUL", latin1_field(std::string_view("Word\0Other", 10)), "Word"},
      {"utf-16 cut at the first NUL", utf16_field(std::u16string_view(u"Ab\0Cd", 5), true), "Ab"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(decode_id3_text(row.field), row.text);
  }
}

// text_end returns the offset just past the terminator, or the data size when there is none.
// Encodings 0 and 3 look for one NUL byte; 1 and 2 look for a 00 00 pair, stepping two bytes from
// start. For example, from start 1 with encoding 2 the pairs are (00 42) at 1 and (00 00) at 3, so
// the result is 5.
TEST(Id3Text, TextEndFindsTerminators) {
  const Bytes data = hex("41 00 42 00 00 43");
  struct Row {
    const char* name;
    std::size_t start;
    std::uint8_t encoding;
    std::size_t end;
  } rows[] = {
      {"single NUL", 0, 0, 2},
      {"single NUL from later start", 2, 3, 4},
      {"pairs on even steps", 0, 1, 6},  // (41 00) (42 00) (00 43): none
      {"pairs from an odd start", 1, 2, 5},  // (00 42) (00 00)
      {"no terminator", 5, 0, 6},
      {"start at the end", 6, 1, 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(text_end(data, row.start, row.encoding), row.end);
  }
}

TEST(Id3Frames, TextFramesOfEveryVersion) {
  struct Row {
    const char* name;
    Bytes file;
    Probed want;
  } rows[] = {
      {"v2.2 three-letter ids",
       tagged(2, cat({id3_frame(2, "TT2", latin1_field("T")), id3_frame(2, "TAL", latin1_field("Al")),
                      id3_frame(2, "TP1", latin1_field("Ar")), id3_frame(2, "TP2", latin1_field("AA")),
                      id3_frame(2, "TT1", latin1_field("G")), id3_frame(2, "TRK", latin1_field("3/9"))})),
       {.title = "T", .album = "Al", .artist = "Ar", .album_artist = "AA", .grouping = "G", .track = 3}},
      {"v2.3",
       tagged(3, cat({id3_frame(3, "TIT2", utf16_field(u"Title")), id3_frame(3, "TALB", latin1_field("Album")),
                      id3_frame(3, "TIT1", latin1_field("Group")), id3_frame(3, "MVNM", latin1_field("Saga")),
                      id3_frame(3, "MVIN", latin1_field(" 2 / 7"))})),
       {.title = "Title", .album = "Album", .series = "Saga", .spart = "2", .grouping = "Group"}},
      {"v2.4 synchsafe sizes over 127",
       tagged(4, cat({id3_frame(4, "TIT2", utf8_field(std::string(200, 'x'))), id3_frame(4, "GRP1", utf8_field("G"))})),
       {.title = std::string(200, 'x'), .grouping = "G"}},
      {"second TIT2 wins, even empty", tagged(3, cat({id3_frame(3, "TIT2", latin1_field("A")), id3_frame(3, "TIT2", latin1_field(""))})),
       {}},
      {"title cut at NUL", tagged(3, id3_frame(3, "TIT2", latin1_field(std::string_view("One\0Two", 7)))), {.title = "One"}},
      {"v2.3 compressed frame skipped",
       tagged(3, cat({id3_frame(3, "TIT2", latin1_field("A")), id3_frame(3, "TIT2", latin1_field("B"), 0x0080)})),
       {.title = "A"}},
      {"v2.3 encrypted frame skipped", tagged(3, id3_frame(3, "TIT2", latin1_field("B"), 0x0040)), {}},
      {"v2.4 compressed and encrypted frames skipped",
       tagged(4, cat({id3_frame(4, "TIT2", latin1_field("B"), 0x0008), id3_frame(4, "TALB", latin1_field("B"), 0x0004)})),
       {}},
      {"v2.4 grouping flag read as it is", tagged(4, id3_frame(4, "TIT2", latin1_field("B"), 0x0040)), {.title = "B"}},
      {"v2.4 data length indicator", tagged(4, id3_frame(4, "TIT2", cat({be32(2), latin1_field("D")}), 0x0001)),
       {.title = "D"}},
      {"padding ends the walk", tagged(3, cat({id3_frame(3, "TIT2", latin1_field("A")), zeros(20), id3_frame(3, "TALB", latin1_field("B"))})),
       {.title = "A"}},
      {"overrunning frame ends the walk keeping earlier ones",
       tagged(3, cat({id3_frame(3, "TIT2", latin1_field("A")), str("TALB"), be32(100), be16(0), latin1_field("B")})),
       {.title = "A"}},
      {"zero size ends the walk",
       tagged(3, cat({id3_frame(3, "TIT2", latin1_field("A")), str("TALB"), be32(0), be16(0), id3_frame(3, "TPE1", latin1_field("B"))})),
       {.title = "A"}},
      {"unknown major version: no frames", tagged(5, id3_frame(4, "TIT2", latin1_field("A"))), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Probed got = facts_of(row.file);
    // The duration comes from the audio frames, not the tag, and the rows leave it unset, so it is
    // zeroed to compare only tag fields.
    got.dur = 0;
    EXPECT_EQ(got, row.want);
  }
}

// An optional plus sign, leading zeros and surrounding spaces are accepted, and text from a slash
// on is ignored, even after a space. Any other character, an empty or sign-only text, a minus sign
// or a value past 4294967295 gives 0.
TEST(Id3Frames, TrackNumbers) {
  struct Row {
    const char* text;
    std::uint32_t track;
  } rows[] = {
      {"7/12", 7}, {"+7", 7}, {"07", 7}, {" 7 ", 7}, {"A7", 0}, {"4294967295", 4294967295u}, {"4294967296", 0},
      {"", 0},     {"+", 0},  {"-1", 0}, {"7 /12", 7}, {"1 2", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_track_number(row.text), row.track);
  }
  // An unreadable number replaces an earlier one.
  EXPECT_EQ(facts_of(tagged(3, cat({id3_frame(3, "TRCK", latin1_field("5")), id3_frame(3, "TRCK", latin1_field("x"))}))).track,
            0u);
}

// Keys are trimmed and matched regardless of case. "series part", "part", "MVIN" and "Series
// Number" set the part; "series" and "mvnm" set the series; "Volume" and "SERIESNAME" set nothing.
// A TXXX MVIN keeps the whole value "2/7", unlike the MVIN frame above, which keeps only "2".
TEST(Id3Frames, UserTextSelectsSeriesAndPart) {
  struct Row {
    const char* name;
    Bytes frames;
    std::string series, spart;
  } rows[] = {
      {"series part any case", id3_frame(3, "TXXX", txxx_data("series part", "3")), "", "3"},
      {"series", id3_frame(3, "TXXX", txxx_data("SERIES", "Saga")), "Saga", ""},
      {"mvin takes the whole value", id3_frame(3, "TXXX", txxx_data("MVIN", "2/7")), "", "2/7"},
      {"mvnm", id3_frame(3, "TXXX", txxx_data("mvnm", "Saga")), "Saga", ""},
      {"volume is not a key here", id3_frame(3, "TXXX", txxx_data("Volume", "4")), "", ""},
      {"seriesname is not a key here", id3_frame(3, "TXXX", txxx_data("SERIESNAME", "x")), "", ""},
      {"key trimmed", id3_frame(3, "TXXX", txxx_data("  Part ", "5")), "", "5"},
      {"utf-16 key and value",
       id3_frame(3, "TXXX", cat({utf16_field(u"Series"), be16(0), utf16_text(u"Saga")})),
       "Saga", ""},
      {"v2.2 TXX", cat({}), "", ""},
      {"empty frame data", id3_frame(3, "TXXX", hex("00 00")), "", ""},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The v2.2 row's table entry is empty because its TXX frame needs major 2. It is built here
    // with key "Series Number", its expected part is set to "9", and the loop binds rows by
    // non-const reference so that this rewrite is possible.
    const std::uint8_t major = std::string(row.name) == "v2.2 TXX" ? 2 : 3;
    Bytes frames = row.frames;
    if (major == 2) {
      frames = id3_frame(2, "TXX", txxx_data("Series Number", "9"));
      row.spart = "9";
    }
    const Probed got = facts_of(tagged(major, frames));
    EXPECT_EQ(got.series, row.series);
    EXPECT_EQ(got.spart, row.spart);
  }
}

// A declared MIME type is kept when it begins with lowercase "image/", even "image/" alone.
// Otherwise, as with "PNG" or "IMAGE/PNG", the bytes decide, so JPEG bytes under "PNG" give
// image/jpeg. The first picture with non-empty data is kept, and a frame too short for any picture
// still sets has_cover.
TEST(Id3Frames, Pictures) {
  const Bytes jpeg = hex("FF D8 FF E0 00 10 4A 46");
  const Bytes png = cat({hex("89 50 4E 47 0D 0A 1A 0A"), zeros(4)});
  struct Row {
    const char* name;
    std::uint8_t major;
    Bytes frames;
    bool has_cover;
    std::optional<Picture> picture;
  } rows[] = {
      {"declared type kept", 3, id3_frame(3, "APIC", apic_data("image/png", 3, "front", jpeg)), true,
       Picture{"image/png", jpeg}},
      {"bare PNG tested by bytes", 3, id3_frame(3, "APIC", apic_data("PNG", 3, "", jpeg)), true, Picture{"image/jpeg", jpeg}},
      {"IMAGE/ in capitals tested by bytes", 3, id3_frame(3, "APIC", apic_data("IMAGE/PNG", 3, "", png)), true,
       Picture{"image/png", png}},
      {"image/ alone is long enough to keep", 3, id3_frame(3, "APIC", apic_data("image/", 3, "", png)), true,
       Picture{"image/", png}},
      {"image/x kept as written", 3, id3_frame(3, "APIC", apic_data("image/x", 3, "", png)), true,
       Picture{"image/x", png}},
      {"v2.2 PIC", 2, id3_frame(2, "PIC", pic_data("PNG", 3, "d", png)), true, Picture{"image/png", png}},
      {"utf-16 description", 3,
       id3_frame(3, "APIC", cat({u8(1), str("image/jpeg"), u8(0), u8(3), utf16_text(u"Desc"), be16(0), jpeg})),
       true, Picture{"image/jpeg", jpeg}},
      {"first picture with data kept", 3,
       cat({id3_frame(3, "APIC", apic_data("image/jpeg", 3, "", {})), id3_frame(3, "APIC", apic_data("image/png", 3, "", png)),
            id3_frame(3, "APIC", apic_data("image/jpeg", 3, "", jpeg))}),
       true, Picture{"image/png", png}},
      {"too short for a picture still a cover", 3, id3_frame(3, "APIC", hex("00 41 00 03")), true, std::nullopt},
      {"mime without terminator", 3, id3_frame(3, "APIC", cat({u8(0), str("image/jpegxxxx")})), true, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes file = tagged(row.major, row.frames);
    // Each file is probed twice. has_cover must match whether or not the picture is requested, and
    // the picture is filled only when asked for.
    const auto out = mp3_of(file, true);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->probed.has_cover, row.has_cover);
    EXPECT_EQ(out->picture, row.picture);
    const auto without = mp3_of(file, false);
    ASSERT_TRUE(without);
    EXPECT_EQ(without->probed.has_cover, row.has_cover);
    EXPECT_FALSE(without->picture);
  }
}

// Chapters are sorted by start, and ties keep tag order ("B" before "A" at 5 s). Each takes its
// title from a TIT2 sub-frame, or "" without one. A frame is dropped when its element id has no
// terminator, or when the 15 bytes after it are too few for its times.
TEST(Id3Frames, ChaptersSortedByStart) {
  // Times are given in milliseconds, each end 1000 after its start; the rows expect seconds, so
  // 90,500 gives 90.5 and 10 gives 0.01.
  const auto chap = [](std::uint8_t major, const char* id, std::uint32_t start, const Bytes& sub) {
    return id3_frame(major, "CHAP", chap_data(id, start, start + 1000, sub));
  };
  struct Row {
    const char* name;
    std::uint8_t major;
    Bytes frames;
    std::vector<ProbedChapter> want;
  } rows[] = {
      {"out of order, v2.3", 3,
       cat({chap(3, "c2", 60'000, id3_frame(3, "TIT2", latin1_field("Two"))),
            chap(3, "c1", 0, id3_frame(3, "TIT2", latin1_field("One"))),
            chap(3, "c3", 90'500, id3_frame(3, "TIT2", latin1_field("Three")))}),
       {{0, "One"}, {60, "Two"}, {90.5, "Three"}}},
      {"v2.4 sub-frames", 4, chap(4, "x", 1500, cat({id3_frame(4, "TPE1", utf8_field("n")), id3_frame(4, "TIT2", utf8_field("T"))})),
       {{1.5, "T"}}},
      {"no TIT2 gives an empty title", 3, chap(3, "x", 10, id3_frame(3, "TIT3", latin1_field("sub"))), {{0.01, ""}}},
      {"equal starts keep tag order", 3,
       cat({chap(3, "b", 5000, id3_frame(3, "TIT2", latin1_field("B"))), chap(3, "a", 5000, id3_frame(3, "TIT2", latin1_field("A")))}),
       {{5, "B"}, {5, "A"}}},
      {"too short for its times", 3, id3_frame(3, "CHAP", cat({str("id"), u8(0), zeros(15)})), {}},
      {"element id without terminator", 3, id3_frame(3, "CHAP", str("identifier-without-end-and-more")), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(facts_of(tagged(row.major, row.frames)).chapters, row.want);
  }
}

// With the v2.3 tag flag 0x80, the 00 after FF is removed, and the Latin-1 bytes FF and E0 each
// become two UTF-8 bytes. With v2.4, the same flag leaves FF 00 in place. A v2.3 extended-header
// size of 6 excludes its own four bytes, while a v2.4 one includes them; an extended header longer
// than the body leaves no title.
TEST(Id3Tag, UnsynchronisationExtendedHeaderAndFooter) {
  // A frame whose data holds FF 00 E0 after unsynchronisation of FF E0.
  const Bytes title_v3 = id3_frame(3, "TIT2", cat({u8(0), hex("41 FF E0 42")}));
  const Bytes title_v4 = id3_frame(4, "TIT2", cat({u8(0), hex("41 FF 00 E0 42")}));
  struct Row {
    const char* name;
    Bytes file;
    std::string title;
  } rows[] = {
      {"v2.3 unsynchronised tag", cat({id3_tag(3, 0x80, unsynchronise(title_v3)), mpeg_frames(kCbr128, 2)}),
       "A\xC3\xBF\xC3\xA0" "B"},
      {"v2.4 keeps FF 00", cat({id3_tag(4, 0x80, title_v4), mpeg_frames(kCbr128, 2)}), "A\xC3\xBF\x00\xC3\xA0" "B"},
      {"v2.3 extended header", cat({id3_tag(3, 0x40, cat({be32(6), zeros(6), id3_frame(3, "TIT2", latin1_field("E"))})),
                                    mpeg_frames(kCbr128, 2)}),
       "E"},
      {"v2.4 extended header, size includes itself",
       cat({id3_tag(4, 0x40, cat({synchsafe32(6), hex("01 00"), id3_frame(4, "TIT2", latin1_field("E"))})), mpeg_frames(kCbr128, 2)}),
       "E"},
      {"extended header longer than the body", cat({id3_tag(3, 0x40, cat({be32(0xFFFFFFF0), id3_frame(3, "TIT2", latin1_field("E"))})),
                                                     mpeg_frames(kCbr128, 2)}),
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The v2.4 row's literal holds \x00, and a std::string built from it ends there, so that row
    // expects the text cut at the NUL.
    EXPECT_EQ(facts_of(row.file).title, std::string(row.title.c_str(), row.title.size()));
  }
  // The v2.4 row: the NUL after FF cuts the text.
  EXPECT_EQ(facts_of(cat({id3_tag(4, 0x80, title_v4), mpeg_frames(kCbr128, 2)})).title, "A\xC3\xBF");
}

// Where the audio search starts decides the estimate: 128 kbit/s over the
// bytes from the first frame to the end.
TEST(Mp3Duration, AudioSearchStart) {
  // 100 frames of 417 bytes make 41,700 bytes, so audio_dur is 41,700 × 8 / 128,000 = 2.60625 s.
  const Bytes audio = mpeg_frames(kCbr128, 100);  // 417 bytes each
  const double audio_dur = audio.size() * 8 / 128'000.0;
  const Bytes small_tag = id3_tag(3, 0, id3_frame(3, "TIT2", latin1_field("T")));
  // The 10-byte v2.4 footer ("3DI" plus seven bytes) is skipped along with the tag. A
  // 64,000,001-byte tag is not parsed, and the search past it finds nothing, giving 0. A
  // 1,000,000-byte tag that runs past the file sends the search back to 0. That search meets the
  // header bytes inside the title at 21 (10-byte tag header, 10-byte frame header, encoding byte),
  // which is why audio.size() + 4 bytes are counted.
  struct Row {
    const char* name;
    Bytes file;
    double dur;
    std::string title;
  } rows[] = {
      {"no tag: from offset 0", audio, audio_dur, ""},
      {"after the tag", cat({small_tag, audio}), audio_dur, "T"},
      {"footer moves the start 10 bytes", cat({id3_tag(4, 0x10, id3_frame(4, "TIT2", latin1_field("T"))), str("3DI"), zeros(7), audio}),
       audio_dur, "T"},
      {"tag of 64,000,001 bytes: no tags, search after the tag", cat({id3_header(3, 0, 64'000'001), zeros(20), audio}), 0, ""},
      // The title's bytes hold a frame header at offset 21, found only from 0.
      {"tag size past the end of the file: search from 0",
       cat({id3_header(3, 0, 1'000'000), id3_frame(3, "TIT2", cat({u8(0), hex("FF FB 90 00")})), audio}),
       (audio.size() + 4) * 8 / 128'000.0, ""},
      {"major version 5: search after the tag", cat({id3_tag(5, 0, zeros(40)), audio}), audio_dur, ""},
      {"frame behind junk", cat({small_tag, hex("FF FF 00 12 34"), audio}), audio_dur, "T"},
      {"no frame at all", cat({small_tag, zeros(5000)}), 0, "T"},
      {"too few bytes after the tag", cat({small_tag, hex("FF FB 90")}), 0, "T"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Probed got = facts_of(row.file);
    EXPECT_NEAR(got.dur, row.dur, 1e-9);
    EXPECT_EQ(got.title, row.title);
  }
}

// Frame counts give frames × samples per frame ÷ sample rate, with 1152 samples for MPEG-1 and 576
// for MPEG-2 and 2.5; for example, 1000 × 1152 / 44100 ≈ 26.12 s. The Xing offset depends on
// version and channels, so "Xing" at the mono place 21 of a stereo frame is not seen. A Xing
// header without flag 0x01, or with a count of 0, falls back to the size estimate.
TEST(Mp3Duration, FrameHeadersAndVbrHeaders) {
  const MpegHeader mono22{MpegVersion::k2, 8, 0, true};  // 64 kbit/s, 22050 Hz
  const MpegHeader mpeg25{MpegVersion::k25, 8, 2, false};  // 64 kbit/s, 8000 Hz
  const MpegHeader mono1{MpegVersion::k1, 9, 0, true};
  const MpegHeader stereo48{MpegVersion::k1, 14, 1, false};  // 320 kbit/s, 48000 Hz
  struct Row {
    const char* name;
    Bytes file;
    double dur;
  } rows[] = {
      {"Xing 1000 frames at 44100", cat({xing_frame(kCbr128, "Xing", 0x0F, 1000), mpeg_frames(kCbr128, 3)}), 1000 * 1152 / 44100.0},
      {"Info", cat({xing_frame(kCbr128, "Info", 0x01, 500), mpeg_frames(kCbr128, 3)}), 500 * 1152 / 44100.0},
      {"Xing in a mono MPEG-1 frame", cat({xing_frame(mono1, "Xing", 1, 100), mpeg_frames(mono1, 3)}), 100 * 1152 / 44100.0},
      {"Xing in a mono MPEG-2 frame", cat({xing_frame(mono22, "Xing", 1, 100), mpeg_frames(mono22, 3)}), 100 * 576 / 22050.0},
      {"Xing in MPEG-2.5", cat({xing_frame(mpeg25, "Xing", 1, 100), mpeg_frames(mpeg25, 3)}), 100 * 576 / 8000.0},
      {"VBRI", cat({vbri_frame(stereo48, 2000), mpeg_frames(stereo48, 3)}), 2000 * 1152 / 48000.0},
      // Mono MPEG-1: Xing at 21, so a VBRI header fits at 36.
      {"Xing without frames flag is estimated even with VBRI after it",
       [&] {
         // The VBRI bytes overwrite part of this flagless Xing frame; the row still expects the
         // estimate, so neither header's count is used.
         Bytes f = xing_frame(mono1, "Xing", 0x0E, 1000);
         const Bytes v = cat({str("VBRI"), zeros(10), be32(777)});
         std::copy(v.begin(), v.end(), f.begin() + 36);
         return f;
       }(),
       -1},
      {"VBRI without Xing in mono", cat({vbri_frame(mono1, 300), mpeg_frames(mono1, 3)}), 300 * 1152 / 44100.0},
      {"Xing frame count 0 is estimated", cat({xing_frame(kCbr128, "Xing", 1, 0), mpeg_frames(kCbr128, 1)}), -1},
      {"stereo Xing looked for at the mono place is not found",
       cat({mpeg_header_bytes(kCbr128), zeros(17), str("Xing"), be32(1), be32(1000), zeros(400)}), -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // -1: the estimate over the whole file, which starts with the frame.
    const double want = row.dur >= 0 ? row.dur : row.file.size() * 8 / 128'000.0;
    EXPECT_NEAR(facts_of(row.file).dur, want, 1e-9);
  }
}

// Each head opens with a four-byte candidate that must be rejected, then a valid header at 4. The
// expected estimate counts bytes from 4, for example (1008 − 4) × 8 / 128,000 = 0.06275 s, so a
// row passes only when the candidate at 0 is skipped.
TEST(Mp3Duration, FrameSearchRules) {
  struct Row {
    const char* name;
    Bytes head;  // followed by 1000 zero bytes
    std::size_t frame_at;  // 0: none
  } rows[] = {
      {"layer II is not taken", cat({hex("FF FD 90 00"), hex("FF FB 90 00")}), 4},
      {"reserved version", cat({hex("FF EB 90 00"), hex("FF FB 90 00")}), 4},
      {"free format bit rate", cat({hex("FF FB 00 00"), hex("FF FB 90 00")}), 4},
      {"bit rate index 15", cat({hex("FF FB F0 00"), hex("FF FB 90 00")}), 4},
      {"sample rate index 3", cat({hex("FF FB 9C 00"), hex("FF FB 90 00")}), 4},
      {"sync bits missing", cat({hex("FF DB 90 00"), hex("FF FB 90 00")}), 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes file = cat({row.head, zeros(1000)});
    EXPECT_NEAR(facts_of(file).dur, (file.size() - row.frame_at) * 8 / 128'000.0, 1e-9);
  }
}

// Only the first four bytes form a header, and no Xing or VBRI follows, so all 1,000,000 bytes are
// estimated: 1,000,000 × 8 / 128,000 = 62.5 s.
TEST(Mp3Duration, EstimateOfAOneMegabyteFile) {
  Bytes file = mpeg_header_bytes(kCbr128);
  file.resize(1'000'000, std::byte{0});
  EXPECT_DOUBLE_EQ(facts_of(file).dur, 62.5);
}

TEST(Mp3Duration, FirstFrameFarIntoTheSearchWindow) {
  // A header near the end of the 64 KiB window still counts; one beyond it does not.
  const Bytes tag = id3_tag(3, 0, id3_frame(3, "TIT2", latin1_field("T")));
  struct Row {
    const char* name;
    std::size_t junk;
    bool found;
  } rows[] = {
      {"header ending inside the window", 65'536 - 5, true},
      {"header ending at the window's edge", 65'536 - 4, false},
      {"header past the first small read", 5000, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Bytes file = cat({tag, zeros(row.junk), xing_frame(kCbr128, "Xing", 1, 1000), zeros(70'000)});
    const double dur = facts_of(file).dur;
    if (!row.found) {
      EXPECT_EQ(dur, 0);
    } else if (row.junk + 16 + 32 + 4 < 65'536) {
      EXPECT_NEAR(dur, 1000 * 1152 / 44100.0, 1e-9);
    } else {
      // The Xing header lies beyond the window: the estimate is used.
      EXPECT_NEAR(dur, (file.size() - tag.size() - row.junk) * 8 / 128'000.0, 1e-9);
    }
  }
}

}  // namespace
}  // namespace tavro::media
