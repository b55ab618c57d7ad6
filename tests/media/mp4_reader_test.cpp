/*
 * GoogleTest tables for the MP4 reader. They cover the movie duration from mvhd, the refusal of
 * files without a readable moov, and the list_boxes walk. They also cover chapter titles from a
 * text track reached through tref/chap, with the Nero chpl list as fallback, plus item-list
 * metadata and cover pictures. Files are assembled with the fixture builders, box by box or
 * through build_mp4 from an Mp4File layout, then run through mp4_of. Some rows call list_boxes,
 * chapter_sample_title or read_nero_chapters directly.
 */
#include "media/mp4_reader.h"

#include <gtest/gtest.h>

#include "fixtures/mp4_builder.h"
#include "media/mp4_box.h"
#include "media/mp4_chapter_track.h"
#include "media/mp4_item_list.h"
#include "media/mp4_nero_chapters.h"
#include "media/mp4_sample_table.h"
#include "test_files.h"

namespace tavro::media {
namespace {

using namespace fixtures;
using testing::mp4_of;

using Chapters = std::vector<ProbedChapter>;

// moov payload with an mvhd of the given version, timescale and duration.
Bytes movie(std::uint8_t version, std::uint32_t timescale, std::uint64_t duration, const Bytes& more = {}) {
  return cat({ftyp_box(), box("moov", cat({mvhd_box(version, timescale, duration), more}))});
}

// The duration is the mvhd duration ÷ timescale, e.g. 90,000 / 600 = 150 s, and version 1 carries
// 10^10 in its 64-bit field. A timescale of 0, an all-ones duration of either width, or a missing
// mvhd give 0, yet the file is still accepted. moov is found behind a 64-bit mdat, and a size-0
// moov runs to the end, giving 70 / 10 = 7 s.
TEST(Mp4Duration, ComesFromTheMovieHeader) {
  struct Row {
    const char* name;
    Bytes file;
    double dur;
  } rows[] = {
      {"v0", movie(0, 600, 90'000), 150.0},
      {"v1", movie(1, 1000, 3'600'000), 3600.0},
      {"v1 beyond 32 bits", movie(1, 1, 10'000'000'000ull), 1e10},
      {"timescale 0", movie(0, 0, 5000), 0.0},
      {"all ones v0 is unknown", movie(0, 1000, 0xFFFFFFFFull), 0.0},
      {"all ones v1 is unknown", movie(1, 1000, ~0ull), 0.0},
      {"no mvhd", cat({ftyp_box(), box("moov", box("free", zeros(4)))}), 0.0},
      {"moov behind a 64-bit mdat",
       cat({ftyp_box(), box64("mdat", zeros(3000)), box("moov", mvhd_box(0, 10, 50))}), 5.0},
      {"moov of size 0 runs to the end", cat({ftyp_box(), be32(0), str("moov"), mvhd_box(0, 10, 70)}), 7.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = mp4_of(row.file);
    ASSERT_TRUE(out);
    EXPECT_DOUBLE_EQ(out->probed.dur, row.dur);
  }
}

// mp4_of must return nothing for each row. The cases are: sizes below the 8- or 16-byte header, a
// box running past or wrapping around the end, and a moov declared at 199 MB in a small file or at
// 200,000,001 bytes. So are fewer than 8 bytes for a header, and bytes with no boxes at all.
TEST(Mp4TopLevel, GivesNothingWithoutAReadableMoov) {
  struct Row {
    const char* name;
    Bytes file;
  } rows[] = {
      {"empty file", {}},
      {"no moov", cat({ftyp_box(), box("mdat", zeros(100))})},
      {"box smaller than its header", cat({ftyp_box(), be32(4), str("free"), box("moov", mvhd_box(0, 1, 1))})},
      {"64-bit size below 16", cat({be32(1), str("free"), be64(12), box("moov", mvhd_box(0, 1, 1))})},
      {"box before moov runs past the end", cat({ftyp_box(), be32(5000), str("mdat"), box("moov", mvhd_box(0, 1, 1))})},
      {"64-bit size that wraps", cat({ftyp_box(), be32(1), str("mdat"), be64(~0ull - 8), box("moov", mvhd_box(0, 1, 1))})},
      {"moov of 199 MB declared in a small file", cat({ftyp_box(), be32(199'000'000), str("moov"), mvhd_box(0, 1, 1)})},
      {"moov above the cap", cat({ftyp_box(), be32(1), str("moov"), be64(200'000'001), mvhd_box(0, 1, 1)})},
      {"seven bytes left for a header", cat({ftyp_box(), zeros(7)})},
      {"aac without boxes", hex("FF F1 50 80 02 1F FC 21 00 49 90 02 19 00 23 80")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(mp4_of(row.file));
  }
}

TEST(Mp4BoxWalk, StopsAtTheFirstBoxThatLies) {
  // Three boxes: a good one, one whose size runs past the range, a good one.
  const Bytes data = cat({box("aaaa", zeros(4)), be32(100), str("bbbb"), box("cccc", zeros(4))});
  // Each entry holds a type, a payload offset and an end: "aaaa" with 4 payload bytes has its
  // payload at 8 and ends at 12. The size of 100 on "bbbb" runs past the range, so the walk stops
  // and the sound "cccc" box is never listed.
  auto boxes = list_boxes(data, {0, data.size()});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].type, fourcc("aaaa"));
  EXPECT_EQ(boxes[0].payload, 8u);
  EXPECT_EQ(boxes[0].end, 12u);

  // A size of 0 stretches a box to the range end and still counts it. Sizes below 8, a cut or
  // wrapping 64-bit size field, and 7 trailing bytes end the walk after the boxes already read.
  struct Row {
    const char* name;
    Bytes data;
    std::size_t count;
  } rows[] = {
      {"size 0 takes the rest", cat({box("aaaa", {}), be32(0), str("bbbb"), zeros(20)}), 2},
      {"size below 8", cat({box("aaaa", {}), be32(7), str("bbbb"), zeros(20)}), 1},
      {"64-bit size", cat({box64("aaaa", zeros(3)), box("bbbb", {})}), 2},
      {"64-bit size header cut", cat({box("aaaa", {}), be32(1), str("bbbb"), be32(0)}), 1},
      {"64-bit size wrapping", cat({box("aaaa", {}), be32(1), str("bbbb"), be64(~0ull), zeros(8)}), 1},
      {"trailing 7 bytes", cat({box("aaaa", {}), zeros(7)}), 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(list_boxes(row.data, {0, row.data.size()}).size(), row.count);
  }
  // The walk ends at the range's end even when the data goes on.
  const Bytes two = cat({box("aaaa", {}), box("bbbb", {})});
  // Each empty box is 8 bytes. The range {0, 12} leaves 4 bytes after the first box, too few for a
  // header. The range {0, 1000} reaches past the 16 data bytes, yet still yields just the two
  // boxes.
  EXPECT_EQ(list_boxes(two, {0, 12}).size(), 1u);
  EXPECT_EQ(list_boxes(two, {0, 1000}).size(), 2u);
}

// The 16-bit length counts the FE FF mark, and each UTF-16 unit is written big-endian, so a
// five-unit text gives length 2 + 10 = 12.
Bytes text_sample_with_mark(std::u16string_view text) {
  Bytes t = hex("FE FF");
  for (char16_t u : text) append(t, be16(u));
  return cat({be16(static_cast<std::uint16_t>(t.size())), t});
}

// A 16-bit length is read, and at most that many bytes, limited by the sample. Text opening with
// FE FF within that length is big-endian UTF-16; anything else is UTF-8, and the result is
// trimmed. Invalid UTF-8 and a lone surrogate become U+FFFD. So does a length of 1, which covers
// only FE and is read as UTF-8. An odd last UTF-16 byte is dropped.
TEST(Mp4ChapterSamples, DecodeUtf8OrMarkedUtf16) {
  struct Row {
    const char* name;
    Bytes sample;
    std::string title;
  } rows[] = {
      {"utf-8", chapter_text_sample("  Opening  "), "Opening"},
      {"utf-16 with mark", text_sample_with_mark(u"Zw\u00F6lf"), "Zw\xC3\xB6lf"},
      {"mark bytes without enough length read as utf-8", cat({be16(1), hex("FE FF")}), "\xEF\xBF\xBD"},
      {"length limited to the sample", cat({be16(500), str("abc")}), "abc"},
      {"invalid utf-8 replaced", cat({be16(3), hex("61 C3 62")}), "a\xEF\xBF\xBD" "b"},
      {"odd utf-16 byte dropped", cat({be16(5), hex("FE FF 00 41 00")}), "A"},
      {"lone surrogate", cat({be16(4), hex("FE FF D8 00")}), "\xEF\xBF\xBD"},
      {"length only", be16(0), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(chapter_sample_title(row.sample), row.title);
  }
}

// The text track wins whether moov comes before or after the media; the Nero list is used only
// when no track is present.
TEST(Mp4Chapters, TextTrackWinsOverNeroAndNeroFillsIn) {
  Mp4File layout;
  layout.chapter_titles = {"One", "Two", "Three"};
  layout.chapter_timescale = 100;
  // Deltas of 600 at timescale 100 start the chapters at 0, 6 and 12 s. The Nero titles differ, so
  // each row shows which source was read.
  layout.chapter_deltas = {600, 600, 600};
  layout.nero = {{0, "Nero A"}, {5.5, "Nero B"}};
  struct Row {
    const char* name;
    bool moov_first;
    bool with_track;
    Chapters want;
  } rows[] = {
      {"track, moov behind", false, true, {{0, "One"}, {6, "Two"}, {12, "Three"}}},
      {"track, moov in front", true, true, {{0, "One"}, {6, "Two"}, {12, "Three"}}},
      {"nero only", false, false, {{0, "Nero A"}, {5.5, "Nero B"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Mp4File s = layout;
    s.moov_first = row.moov_first;
    // Clearing the titles removes the text track, leaving only the Nero list.
    if (!row.with_track) s.chapter_titles.clear();
    const auto out = mp4_of(build_mp4(s));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->probed.chapters, row.want);
  }
}

// The chapter titles "Abc" and "Def" in an mdat right after ftyp, then a moov
// holding track 1 (referring to track 2) and a chapter track 2 whose sample
// table is given whole, plus a Nero fallback.
const Bytes kTitles = cat({chapter_text_sample("Abc"), chapter_text_sample("Def")});
// The titles start right after mdat's 8-byte header, which follows ftyp. The rows give each title
// a size of 5, so the second one is at kTitlesAt + 5.
const std::uint32_t kTitlesAt = static_cast<std::uint32_t>(ftyp_box().size() + 8);

// `padding`: bytes of a "free" box after the titles, so that large samples
// can lie inside the file.
Bytes chapter_movie(const Bytes& stbl_children, std::uint32_t timescale = 1000, std::size_t padding = 0) {
  const Bytes mdia = box("mdia", cat({mdhd_box(0, timescale, 0), box("minf", box("stbl", stbl_children))}));
  // Track 1 refers through tref/chap to id 2, the chapter track holding the given sample table.
  // The udta chpl entry at 1 s is the fallback the rows expect whenever that table yields no
  // chapters.
  const Bytes moov = box("moov", cat({mvhd_box(0, 1000, 1000), box("trak", cat({tkhd_box(0, 1), tref_chap_box({2})})),
                                      box("trak", cat({tkhd_box(1, 2), mdia})),
                                      box("udta", chpl_box(0, {{1, "fallback"}}))}));
  // The free box lies between mdat and moov, so padding lengthens the file without moving
  // kTitlesAt.
  return cat({ftyp_box(), box("mdat", kTitles), box("free", zeros(padding)), moov});
}

TEST(Mp4Chapters, SampleTableEdgeCases) {
  const auto titles_at = kTitlesAt;
  const auto with = [&](const Bytes& stbl) { return chapter_movie(stbl); };
  const auto padded = [&](const Bytes& stbl, std::size_t padding) { return chapter_movie(stbl, 1000, padding); };
  const std::uint32_t big = 0xFFFFFFFF;
  // At timescale 1000, stts {2, 500} starts samples at 0 and 0.5 s, and missing deltas add 0. The
  // last stsc entry in table order rules, and no entry means one sample per chunk. Samples of 4096
  // bytes, of 1 byte, or outside the file keep their start but get "". No chunks, no samples, no
  // stsz, or timescale 0 fall back to Nero.
  struct Row {
    const char* name;
    Bytes file;
    Chapters want;
  } rows[] = {
      {"two samples in one chunk",
       with(cat({stts_box({{2, 500}}), stsc_box({{1, 2}}), stsz_box(0, 2, {5, 5}), stco_box({titles_at})})),
       {{0, "Abc"}, {0.5, "Def"}}},
      {"default size, one sample per chunk, co64",
       with(cat({stts_box({{1, 250}, {1, 250}}), stsc_box({{1, 1}}), stsz_box(5, 2, {}),
                 co64_box({titles_at, titles_at + 5ull})})),
       {{0, "Abc"}, {0.25, "Def"}}},
      {"no stsc entry: one sample per chunk",
       with(cat({stts_box({{2, 1000}}), stsc_box({}), stsz_box(5, 2, {}), stco_box({titles_at, titles_at + 5})})),
       {{0, "Abc"}, {1, "Def"}}},
      {"last stsc entry in table order wins",
       with(cat({stts_box({{2, 1000}}), stsc_box({{1, 1}, {1, 2}}), stsz_box(5, 2, {}), stco_box({titles_at})})),
       {{0, "Abc"}, {1, "Def"}}},
      {"fewer durations than samples add 0",
       with(cat({stts_box({{1, 3000}}), stsc_box({{1, 2}}), stsz_box(5, 2, {}), stco_box({titles_at})})),
       {{0, "Abc"}, {3, "Def"}}},
      {"sample of 4096 bytes keeps its start",
       padded(cat({stts_box({{2, 1000}}), stsc_box({{1, 1}}), stsz_box(0, 2, {4096, 5}), stco_box({titles_at, titles_at + 5})}),
              4096),
       {{0, ""}, {1, "Def"}}},
      {"sample of 1 byte has no title",
       with(cat({stts_box({{2, 1000}}), stsc_box({{1, 1}}), stsz_box(0, 2, {1, 5}), stco_box({titles_at, titles_at + 5})})),
       {{0, ""}, {1, "Def"}}},
      {"sample beyond the end of the file",
       with(cat({stts_box({{2, 1000}}), stsc_box({{1, 1}}), stsz_box(5, 2, {}), stco_box({titles_at, 0x7FFFFFF0})})),
       {{0, "Abc"}, {1, ""}}},
      {"no chunks: nero instead",
       with(cat({stts_box({{2, 1000}}), stsc_box({{1, 1}}), stsz_box(5, 2, {}), stco_box({})})), {{1, "fallback"}}},
      {"no samples: nero instead",
       with(cat({stts_box({}), stsc_box({{1, 1}}), stsz_box(5, 0, {}), stco_box({titles_at})})), {{1, "fallback"}}},
      {"missing stsz: nero instead", with(cat({stts_box({{2, 1000}}), stsc_box({{1, 1}}), stco_box({titles_at})})),
       {{1, "fallback"}}},
      {"timescale 0: nero instead", chapter_movie(cat({stts_box({{2, 1000}}), stsc_box({{1, 2}}), stsz_box(5, 2, {}),
                                                        stco_box({titles_at})}),
                                                  0),
       {{1, "fallback"}}},
      // Hostile counts: the walk must end fast and read what lies inside.
      {"stts count all ones",
       with(cat({stts_box({{2, 500}}, big), stsc_box({{1, 2}}), stsz_box(5, 2, {}), stco_box({titles_at})})),
       {{0, "Abc"}, {0.5, "Def"}}},
      {"stts sample count all ones",
       with(cat({stts_box({{big, 500}}), stsc_box({{1, 2}}), stsz_box(5, 2, {}), stco_box({titles_at})})),
       {{0, "Abc"}, {0.5, "Def"}}},
      {"stsc count all ones: the entries beyond read as empty chunks",
       with(cat({stts_box({{2, 500}}), stsc_box({{1, 2}}, big), stsz_box(5, 2, {}), stco_box({titles_at})})),
       {{1, "fallback"}}},
      {"stco count all ones",
       with(cat({stts_box({{2, 500}}), stsc_box({{1, 1}}), stsz_box(5, 2, {}), stco_box({titles_at, titles_at + 5}, big)})),
       {{0, "Abc"}, {0.5, "Def"}}},
      {"stco count all ones with empty chunks between",
       with(cat({stts_box({{2, 500}}), stsc_box({{1, 1}, {2, 0}, {0xFFFFFFF0, 1}}), stsz_box(5, 2, {}),
                 stco_box({titles_at}, big)})),
       {{0, "Abc"}, {0.5, ""}}},
      {"stsz count all ones is capped",
       padded(cat({stts_box({{2, 500}}), stsc_box({{1, big}}), stsz_box(5, big, {}), stco_box({titles_at})}),
              5 * kMaxTableSamples),
       {}},
      // Samples that cannot all lie inside the file: the table is damaged.
      {"stsz count all ones in a small file",
       with(cat({stts_box({{2, 500}}), stsc_box({{1, big}}), stsz_box(5, big, {}), stco_box({titles_at})})),
       {{1, "fallback"}}},
      {"fixed sample size of almost 4 GiB",
       with(cat({stts_box({{167'488, 1}}), stsc_box({{1, big}}), stsz_box(0xFFFF6000, 167'488, {}),
                 stco_box({titles_at})})),
       {{1, "fallback"}}},
      {"one sample larger than the file",
       with(cat({stts_box({{2, 500}}), stsc_box({{1, 1}}), stsz_box(0, 2, {5, 100'000}),
                 stco_box({titles_at, titles_at + 5})})),
       {{1, "fallback"}}},
      {"sizes that fit the file exactly are kept",
       padded(cat({stts_box({{2, 500}}), stsc_box({{1, 1}}), stsz_box(0, 2, {5, 1000}), stco_box({titles_at, titles_at + 5})}),
              1000),
       {{0, "Abc"}, {0.5, "Def"}}},
  };
  // stts and stco counts of all ones still read only the entries present, while an stsc count of
  // all ones reads further entries as empty chunks. A table whose samples cannot all fit in the
  // file counts as damaged, and Nero is used. That covers an all-ones count in a small file,
  // 167,488 samples of almost 4 GiB, and one 100,000-byte sample. Sizes that just fit the
  // 1000-byte padding are kept.
  for (auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = mp4_of(row.file);
    ASSERT_TRUE(out);
    // This row's list is too long to spell out, so its count and first entries are checked by
    // hand.
    if (std::string(row.name) == "stsz count all ones is capped") {
      // 100,000 samples of 5 bytes from one chunk, of which the first 4096
      // give chapters; the first two are the titles.
      ASSERT_EQ(out->probed.chapters.size(), kMaxFileChapters);
      EXPECT_EQ(out->probed.chapters[0], (ProbedChapter{0, "Abc"}));
      EXPECT_EQ(out->probed.chapters[1], (ProbedChapter{0.5, "Def"}));
      EXPECT_EQ(out->probed.chapters[2].first, 1.0);  // later samples without a duration add 0
      continue;
    }
    EXPECT_EQ(out->probed.chapters, row.want);
  }
}

TEST(Mp4Chapters, TrackIdsAndTrackChoice) {
  // One 2-byte sample at offset 0, inside ftyp; only the number of chapters is checked, not the
  // title.
  const Bytes stbl = cat({stts_box({{1, 1000}}), stsc_box({{1, 1}}), stsz_box(0, 1, {2}), stco_box({0})});
  const auto trak = [&](std::uint32_t id, std::uint32_t timescale) {
    return box("trak", cat({tkhd_box(0, id), box("mdia", cat({mdhd_box(0, timescale, 0), box("minf", box("stbl", stbl))}))}));
  };
  // A track counts only when its id appears in a tref/chap list, at any position. When the first
  // listed track yields nothing (timescale 0), the next listed one is tried. No tref gives no
  // chapters, and neither does a 3-byte chap payload, too short for a 32-bit id.
  struct Row {
    const char* name;
    Bytes moov_children;
    std::size_t chapters;
  } rows[] = {
      {"referenced track", cat({box("trak", tref_chap_box({7})), trak(7, 10)}), 1},
      {"unreferenced track", cat({box("trak", tref_chap_box({8})), trak(7, 10)}), 0},
      {"second id in the chap list", cat({box("trak", tref_chap_box({8, 7})), trak(7, 10)}), 1},
      {"first referenced track gives none, the next does", cat({box("trak", tref_chap_box({7, 9})), trak(7, 0), trak(9, 10)}), 1},
      {"no tref at all", cat({trak(7, 10)}), 0},
      {"chap box with a partial id", cat({box("trak", box("tref", box("chap", hex("00 00 07")))), trak(7, 10)}), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = mp4_of(cat({ftyp_box(), box("moov", cat({mvhd_box(0, 1, 1), row.moov_children}))}));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->probed.chapters.size(), row.chapters);
  }
}

// A v0 payload is 4 bytes of version and flags, a one-byte count, then entries of an 8-byte time,
// a length byte and the title. Fewer than 5 bytes, or a 5-byte v1 payload, gives nothing. Titles
// are trimmed. Reading stops at the count or at the first entry that does not fit, keeping earlier
// ones; a count of 3 over one entry gives one.
TEST(Mp4NeroChapters, ReadsBothVersionsAndStopsAtDamage) {
  // Strips the 8-byte box header so read_nero_chapters sees only the payload.
  const auto payload = [](const Bytes& box_bytes) { return Bytes(box_bytes.begin() + 8, box_bytes.end()); };
  struct Row {
    const char* name;
    Bytes payload;
    Chapters want;
  } rows[] = {
      {"v0", payload(chpl_box(0, {{0, "A"}, {90.5, " B "}})), {{0, "A"}, {90.5, "B"}}},
      {"v1", payload(chpl_box(1, {{0, "A"}, {3600, "Hour"}})), {{0, "A"}, {3600, "Hour"}}},
      {"shorter than 5 bytes", hex("00 00 00 00"), {}},
      {"count beyond a short v1 payload", hex("01 00 00 00 00"), {}},
      {"count above the entries", cat({hex("00 00 00 00 03"), be64(0), u8(1), str("x")}), {{0, "x"}}},
      {"title running past the end", cat({hex("00 00 00 00 02"), be64(0), u8(1), str("x"), be64(0), u8(9), str("yz")}),
       {{0, "x"}}},
      {"fewer than 9 bytes for an entry", cat({hex("00 00 00 00 02"), be64(0), u8(0), zeros(8)}), {{0, ""}}},
      {"count below the entries", cat({hex("00 00 00 00 01"), be64(0), u8(1), str("x"), be64(1), u8(1), str("y")}),
       {{0, "x"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(read_nero_chapters(row.payload), row.want);
  }
}

// Texts are trimmed, and a later item replaces an earlier one even when empty. An mvi integer
// gives its decimal text, keeping only the low bits past 8 bytes (01, seven zeros, 07 gives 7); a
// value of 0 or empty data keeps the earlier text. trkn "00 00 00 05 …" gives 5, and a 3-byte
// value is ignored. Freeform keys match after Unicode upper-casing, and "Series Title" is not a
// key. A nameless freeform item, a 7-byte data payload, and an unknown item change nothing, and a
// later empty cover clears has_cover.
TEST(Mp4Items, FillTheFactsLaterItemsWin) {
  const Bytes png = cat({hex("89 50 4E 47 0D 0A 1A 0A"), zeros(8)});
  const Bytes jpeg = hex("FF D8 FF E0 00 10");
  struct Row {
    const char* name;
    Bytes items;
    Probed want;
  } rows[] = {
      {"texts",
       cat({item_c("nam", 1, str(" Title ")), item_c("alb", 1, str("Album")), item_c("ART", 1, str("Artist")),
            item("aART", 1, str("Band")), item_c("grp", 1, str("Saga 2")), item_c("mvn", 1, str("Saga")),
            item_c("mvi", 1, str("2"))}),
       {.title = "Title", .album = "Album", .artist = "Artist", .album_artist = "Band", .series = "Saga", .spart = "2",
        .grouping = "Saga 2"}},
      {"later item replaces, even with empty text", cat({item_c("nam", 1, str("A")), item_c("nam", 1, str("  "))}), {}},
      {"movement index as integer", item_c("mvi", 21, hex("00 03")), {.spart = "3"}},
      {"movement index 0 keeps the earlier text", cat({item_c("mvi", 1, str("4")), item_c("mvi", 21, hex("00 00"))}),
       {.spart = "4"}},
      {"movement index wider than 8 bytes keeps its low bits", item_c("mvi", 0, hex("01 00 00 00 00 00 00 00 07")),
       {.spart = "7"}},
      {"empty movement index keeps the earlier text", cat({item_c("mvi", 1, str("4")), item_c("mvi", 0, {})}),
       {.spart = "4"}},
      {"track number", item("trkn", 0, hex("00 00 00 05 00 0C 00 00")), {.track = 5}},
      {"short track value ignored", item("trkn", 0, hex("00 00 05")), {}},
      {"freeform series and part, any case",
       cat({freeform_item("Series Name", str("Saga")), freeform_item("series part", str("3")),
            freeform_item("Series Title", str("Nope")), freeform_item("VOLUME", str("4"))}),
       {.series = "Saga", .spart = "4"}},
      {"freeform key upper-cased by Unicode rules", freeform_item("\xC5\xBF" "eries", str("Long S")),
       {.series = "Long S"}},
      {"freeform without a name is passed over",
       box("----", cat({full_box("mean", 0, 0, str("com.apple.iTunes")), data_box(1, str("x"))})), {}},
      {"item whose data payload is too short", box_raw(cat({u8(0xA9), str("nam")}), box("data", zeros(7))), {}},
      {"covers set the flag anew", cat({item("covr", 13, jpeg), item("covr", 13, {})}), {}},
      {"cover", item("covr", 14, jpeg), {.has_cover = true}},
      {"unknown item", item("desc", 1, str("x")), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Mp4File layout;
    layout.ilst_children = row.items;
    const auto out = mp4_of(build_mp4(layout));
    ASSERT_TRUE(out);
    // build_mp4's default layout gives a 60-second movie, so that duration is added to every
    // expectation.
    Probed want = row.want;
    want.dur = 60;
    EXPECT_EQ(out->probed, want);
    // Without the picture argument, mp4_of leaves picture empty even when a cover is present.
    EXPECT_FALSE(out->picture);
  }
  (void)png;
}

// Items are found whether meta is a full box or a plain one, with or without an hdlr child; a meta
// holding only a handler gives no title.
TEST(Mp4Items, MetaWithAndWithoutVersionAndFlags) {
  const Bytes items = item_c("nam", 1, str("Found"));
  const auto file = [&](const Bytes& meta) {
    return cat({ftyp_box(), box("moov", cat({mvhd_box(0, 1, 1), box("udta", meta)}))});
  };
  struct Row {
    const char* name;
    Bytes meta;
    std::string title;
  } rows[] = {
      {"full box with handler", meta_box(items, true, true), "Found"},
      {"full box without handler", meta_box(items, true, false), "Found"},
      {"plain box without handler", meta_box(items, false, false), "Found"},
      {"plain box with handler", meta_box(items, false, true), "Found"},
      {"full box with handler and no list", full_box("meta", 0, 0, hdlr_mdir_box()), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = mp4_of(file(row.meta));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->probed.title, row.title);
  }
}

// Data type 14 gives image/png whatever the bytes; with type 13 the bytes decide among PNG, JPEG,
// GIF and WebP. The first non-empty cover is the picture, and has_cover is set whether or not the
// picture was asked for.
TEST(Mp4Items, CoverPictureOnlyWhenAskedAndTypeByDataTypeOrBytes) {
  const Bytes png = cat({hex("89 50 4E 47"), zeros(8)});
  const Bytes jpeg = hex("FF D8 FF E0 00 10");
  const Bytes gif = str("GIF89a...");
  const Bytes webp = cat({str("RIFF"), be32(0), str("WEBPVP8 ")});
  struct Row {
    const char* name;
    Bytes items;
    std::string mime;
    Bytes data;
  } rows[] = {
      {"type 14 is png whatever the bytes", item("covr", 14, jpeg), "image/png", jpeg},
      {"type 13 png by content", item("covr", 13, png), "image/png", png},
      {"jpeg", item("covr", 13, jpeg), "image/jpeg", jpeg},
      {"gif", item("covr", 13, gif), "image/gif", gif},
      {"webp", item("covr", 13, webp), "image/webp", webp},
      {"first non-empty cover kept", cat({item("covr", 13, {}), item("covr", 13, gif), item("covr", 13, jpeg)}),
       "image/gif", gif},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Mp4File layout;
    layout.ilst_children = row.items;
    const Bytes file = build_mp4(layout);
    const auto out = mp4_of(file, true);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->picture);
    EXPECT_EQ(out->picture->mime, row.mime);
    EXPECT_EQ(out->picture->data, row.data);
    EXPECT_TRUE(out->probed.has_cover);
    const auto without = mp4_of(file, false);
    ASSERT_TRUE(without);
    EXPECT_FALSE(without->picture);
    EXPECT_TRUE(without->probed.has_cover);
  }
}

}  // namespace
}  // namespace tavro::media
