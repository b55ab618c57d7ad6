// Files built to exhaust time or memory: each must be read quickly with
// bounded memory and give what really lies inside the file. A regression
// shows up as a hang or an allocation failure under the sanitizers.
#include <gtest/gtest.h>

#include "fixtures/id3_builder.h"
#include "fixtures/mp4_builder.h"
#include "fixtures/mpeg_builder.h"
#include "test_files.h"

namespace tavro::media {
namespace {

using namespace fixtures;
using testing::mp3_of;
using testing::mp4_of;

constexpr std::uint32_t kAllOnes = 0xFFFFFFFF;

Bytes chapter_moov(const Bytes& stbl_children) {
  const Bytes mdia = box("mdia", cat({mdhd_box(0, 1000, 0), box("minf", box("stbl", stbl_children))}));
  return box("moov", cat({mvhd_box(0, 1000, 5000), box("trak", cat({tkhd_box(0, 1), tref_chap_box({2})})),
                          box("trak", cat({tkhd_box(0, 2), mdia}))}));
}

TEST(HostileMp4, SampleTablesWithAbsurdCounts) {
  // 100,000 stts entries that each claim 2^32-1 samples.
  std::vector<SttsEntry> many(100'000, SttsEntry{kAllOnes, 1});
  struct Row {
    const char* name;
    Bytes stbl;
    std::size_t chapters;
  } rows[] = {
      {"every count all ones",
       cat({stts_box({{1, 1}}, kAllOnes), stsc_box({{1, kAllOnes}}, kAllOnes), stsz_box(0, kAllOnes, {}),
            stco_box({0}, kAllOnes)}),
       0},  // the stsc entries beyond the data give every chunk zero samples
      {"huge stts table, samples capped", cat({stts_box(many), stsc_box({{1, kAllOnes}}), stsz_box(3, kAllOnes, {}), stco_box({0})}),
       kMaxFileChapters},
      // 11 bytes a chapter: samples of almost 4 GiB each cannot lie in the file.
      {"fixed sample size of almost 4 GiB",
       cat({stts_box({{167'488, 1}}), stsc_box({{1, kAllOnes}}), stsz_box(0xFFFF6000, 167'488, {}), stco_box({0})}), 0},
      {"chunks beyond the data, one sample each", cat({stts_box({{1, 1}}), stsc_box({{1, 1}}), stsz_box(3, 5, {}), stco_box({0}, kAllOnes)}),
       5},
      {"only empty chunks up to 2^32", cat({stts_box({{1, 1}}), stsc_box({{1, 0}}), stsz_box(3, 5, {}), stco_box({0}, kAllOnes)}), 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fixtures::TempFolder folder;
    const auto path = folder.write("f.m4b", cat({ftyp_box(), chapter_moov(row.stbl)}));
    const auto out = probe_mp4(path, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->probed.chapters.size(), row.chapters);
    EXPECT_EQ(out->probed.dur, 5);
    // Fetching only the chapter track's tables, as far as their counts
    // reach, sees what a read of the whole moov sees.
    const auto whole = probe_mp4(path, false, ReadPlan::kWhole);
    ASSERT_TRUE(whole);
    EXPECT_EQ(out->probed, whole->probed);
  }
}

TEST(HostileMp4, SizesThatLie) {
  struct Row {
    const char* name;
    Bytes file;
    bool readable;
  } rows[] = {
      {"64-bit mdat size that wraps to an earlier place",
       cat({ftyp_box(), be32(1), str("mdat"), be64(0xFFFFFFFFFFFFFFF0ull), box("moov", mvhd_box(0, 1, 1))}), false},
      {"199 MB moov declared in a 1 KB file", cat({ftyp_box(), be32(199'000'000), str("moov"), zeros(1000)}), false},
      {"64-bit moov size of 2^63", cat({ftyp_box(), be32(1), str("moov"), be64(1ull << 63), zeros(100)}), false},
      {"10,000 empty boxes before moov", [] {
         Bytes f = ftyp_box();
         for (int i = 0; i < 10'000; ++i) append(f, box("free", {}));
         return cat({f, box("moov", mvhd_box(0, 1, 1))});
       }(),
       true},
      {"child sizes that overrun their parent", cat({ftyp_box(), box("moov", cat({mvhd_box(0, 1, 1), be32(0x7FFFFFFF), str("udta")}))}),
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(mp4_of(row.file).has_value(), row.readable);
  }
}

TEST(HostileMp4, ItemListOfMillionsOfTinyBoxes) {
  // 8-byte boxes cost nothing to keep when the walk does not collect them.
  Bytes items;
  items.reserve(8 * 200'000 + 64);
  for (int i = 0; i < 200'000; ++i) append(items, box("free", {}));
  append(items, item_c("nam", 1, str("last")));
  const auto out = mp4_of(cat({ftyp_box(), box("moov", cat({mvhd_box(0, 1, 1), box("udta", meta_box(items))}))}));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->probed.title, "last");
}

TEST(HostileMp3, ChapterFramesAreCapped) {
  Bytes frames;
  for (std::uint32_t i = 0; i < kMaxFileChapters + 500; ++i) {
    append(frames, id3_frame(3, "CHAP", chap_data("c" + std::to_string(i), i * 1000, i * 1000 + 1000, {})));
  }
  const auto out = mp3_of(cat({id3_tag(3, 0, frames), mpeg_frames(MpegHeader{}, 4)}));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->probed.chapters.size(), kMaxFileChapters);
  EXPECT_EQ(out->probed.chapters.back().first, (kMaxFileChapters - 1) * 1.0);
}

TEST(HostileMp3, TagSizes) {
  const Bytes audio = mpeg_frames(MpegHeader{}, 4);
  struct Row {
    const char* name;
    Bytes file;
    double dur;
  } rows[] = {
      {"largest synchsafe size: skipped, search past the file end", cat({id3_header(3, 0, 0x0FFFFFFF), audio}), 0},
      {"size past the end of the file: search from 0", cat({id3_header(4, 0, 50'000), audio}), audio.size() * 8 / 128'000.0},
      {"extended header of 2^32-1 bytes", cat({id3_tag(3, 0x40, cat({be32(kAllOnes), zeros(20)})), audio}),
       audio.size() * 8 / 128'000.0},
      {"frame size of 2^32-1", cat({id3_tag(3, 0, cat({str("TIT2"), be32(kAllOnes), be16(0), zeros(20)})), audio}),
       audio.size() * 8 / 128'000.0},
      {"chapter with 2^32-1 start", cat({id3_tag(3, 0, id3_frame(3, "CHAP", chap_data("x", kAllOnes, kAllOnes, {}))), audio}),
       audio.size() * 8 / 128'000.0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = mp3_of(row.file);
    ASSERT_TRUE(out);
    EXPECT_NEAR(out->probed.dur, row.dur, 1e-9);
  }
}

}  // namespace
}  // namespace tavro::media
