// Every truncation and many single-byte changes of each reader's fixtures
// must be read without a fault (the suite runs under ASan and UBSan) and
// within the read limits, and reading only the needed parts of a tag or
// moov box must give exactly what reading all of it gives.
#include <gtest/gtest.h>

#include "fixtures/id3_builder.h"
#include "fixtures/mp4_builder.h"
#include "fixtures/mpeg_builder.h"
#include "fixtures/temp_folder.h"
#include "media/mp3_reader.h"
#include "media/mp4_reader.h"

namespace tavro::media {
namespace {

using namespace fixtures;
using fixtures::TempFolder;

// Builds an M4B carrying both chapter sources (three chapter-track titles and two Nero entries),
// several item-list atoms including a freeform key and a cover, and padding in mdat. moov_first
// decides whether moov comes before the media data.
Bytes rich_mp4(bool moov_first) {
  Mp4File layout;
  layout.chapter_titles = {"One", "Two", "Three"};
  layout.chapter_deltas = {1000, 2000, 3000};
  layout.nero = {{0, "N1"}, {1, "N2"}};
  layout.ilst_children = cat({item_c("nam", 1, str("Title")), item("aART", 1, str("AA")), item("trkn", 0, hex("00 00 00 02 00 05")),
                            freeform_item("SERIES", str("S")), item_c("mvi", 21, hex("00 04")),
                            item("covr", 13, hex("89 50 4E 47 00 00"))});
  layout.moov_first = moov_first;
  layout.mdat_padding = 32;
  return build_mp4(layout);
}

Bytes rich_mp3(std::uint8_t major, std::uint8_t flags) {
  // Picks the four-letter frame id, or the three-letter one when building a version 2.2 tag.
  const auto f = [&](std::string_view id3, std::string_view id2, const Bytes& data) {
    return id3_frame(major, major == 2 ? id2 : id3, data);
  };
  Bytes frames = cat({f("TIT2", "TT2", utf16_field(u"Title")), f("TPE1", "TP1", latin1_field("Artist")),
                      f("TRCK", "TRK", latin1_field("3/9")), f("TXXX", "TXX", txxx_data("SERIES", "Saga")),
                      major == 2 ? f("", "PIC", pic_data("JPG", 3, "", hex("FF D8 FF 00 11")))
                                 : f("APIC", "", apic_data("image/jpeg", 3, "d", hex("FF D8 FF 00 11")))});
  // CHAP frames are added only when the major version is not 2.
  if (major != 2) {
    append(frames, f("CHAP", "", chap_data("c1", 0, 1000, id3_frame(major, "TIT2", latin1_field("Ch")))));
  }
  // Tag-wide unsynchronisation is applied only below version 4, so flag 0x80 on a 2.4 tag would
  // leave the body unchanged.
  Bytes body = (flags & 0x80) && major < 4 ? unsynchronise(frames) : frames;
  // Both branches give a 6-byte extended header counted the way each version counts it. The v2.3
  // size excludes its own 4-byte field, so 6 bytes follow it. The synchsafe v2.4 size includes
  // that field, so only 2 follow.
  if (flags & 0x40) body = cat({major == 4 ? synchsafe32(6) : be32(6), zeros(major == 4 ? 2 : 6), body});
  // The Xing header lies in the first 52 bytes of its frame.
  const Bytes xing = xing_frame(MpegHeader{}, "Xing", 1, 100);
  // Cutting the frame at 64 bytes keeps the header while shortening the file that each sweep walks
  // byte by byte.
  return cat({id3_tag(major, flags, body), Bytes(xing.begin(), xing.begin() + 64)});
}

// Reads the intact file, then every proper prefix, then the file with each byte set to 0x00 and to
// 0xFF. Every read must agree between the needed-parts and whole plans. A damaged read may fail,
// but when it succeeds its chapter count is bounded.
void sweep(const char* name, const Bytes& whole, bool mp4) {
  SCOPED_TRACE(name);
  TempFolder folder;
  // Returns the needed-plan result taken with the picture, so the caller's bounds are checked on
  // the fuller read.
  const auto read = [&](const Bytes& bytes) {
    const auto path = folder.write(mp4 ? "f.m4b" : "f.mp3", bytes);
    std::optional<ProbeOutput> first;
    for (bool want_picture : {true, false}) {
      const auto needed = mp4 ? probe_mp4(path, want_picture) : probe_mp3(path, want_picture);
      const auto whole = mp4 ? probe_mp4(path, want_picture, ReadPlan::kWhole) : probe_mp3(path, want_picture, ReadPlan::kWhole);
      EXPECT_EQ(needed.has_value(), whole.has_value());
      if (needed && whole) {
        EXPECT_EQ(needed->probed, whole->probed);
        EXPECT_EQ(needed->picture, whole->picture);
      }
      if (want_picture) first = needed;
    }
    return first;
  };
  const auto full = read(whole);
  ASSERT_TRUE(full);
  // Cuts run from 0 to size-1 bytes. A nullopt result is accepted, so only successful reads are
  // held to the fixture's own limit of at most three chapters.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const auto out = read(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
    if (out) {
      EXPECT_LE(out->probed.chapters.size(), 3u) << "cut at " << n;
    }
  }
  for (std::size_t i = 0; i < whole.size(); ++i) {
    for (std::uint8_t value : {0x00, 0xFF}) {
      Bytes changed = whole;
      // Skips bytes that already hold the value, so every read sees a real change.
      if (changed[i] == std::byte{value}) continue;
      changed[i] = std::byte{value};
      const auto out = read(changed);
      // One byte can stretch a sample count, but never past the cap.
      if (out) {
        EXPECT_LE(out->probed.chapters.size(), 100'000u) << "byte " << i;
      }
    }
  }
}

TEST(DamageSweep, Mp4Fixtures) {
  sweep("moov behind", rich_mp4(false), true);
  sweep("moov in front", rich_mp4(true), true);
}

TEST(DamageSweep, Mp3Fixtures) {
  sweep("v2.2", rich_mp3(2, 0), false);
  sweep("v2.3", rich_mp3(3, 0), false);
  // Flag 0xC0 sets the unsynchronisation and extended-header bits. The 0x50 below sets the
  // extended-header and footer bits.
  sweep("v2.3 unsynchronised with extended header", rich_mp3(3, 0xC0), false);
  sweep("v2.4 with extended header and footer flag", rich_mp3(4, 0x50), false);
}

}  // namespace
}  // namespace tavro::media
