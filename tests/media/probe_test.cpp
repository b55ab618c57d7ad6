/*
 * Checks the media probe from file name to metadata: extension lowering and the audio test, the
 * choice of reader by extension, refusal of anything that is not a regular file, and cover
 * extraction. Fixture builders make small MP3 files (an ID3 tag followed by MPEG frames) or MP4
 * box trees with an item list. Each test writes them into a temporary folder before probing. The
 * tables pair extensions with contents that do or do not match, so a wrong reader or a skipped
 * type shows up as an empty title and zero duration.
 */
#include "media/probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fixtures/id3_builder.h"
#include "fixtures/mp4_builder.h"
#include "fixtures/mpeg_builder.h"
#include "fixtures/temp_folder.h"
#include "media/audio_file.h"

namespace tavro::media {
namespace {

using namespace fixtures;
using fixtures::TempFolder;

// Each row gives the extension lower_extension must return and whether is_audio_file accepts the
// path. The rows show that a leading dot, a trailing dot or slash, or a last component with no dot
// gives an empty extension, and that only the last dot counts. They also show that mp4 has an
// extension but is not audio, and that a trailing space is kept and makes the name fail the audio
// test.
TEST(AudioFile, ExtensionsAndTheAudioTest) {
  struct Row {
    const char* path;
    const char* ext;
    bool audio;
  } rows[] = {
      {"/b/x.MP3", "mp3", true},        {"/b/x.M4B", "m4b", true},        {"notes.tar.mp3", "mp3", true},
      {"/b/.mp3", "", false},           {"/b/name.", "", false},          {"/b/x.mp4", "mp4", false},
      {"/b/x.flac", "flac", true},      {"x.OgG", "ogg", true},           {"x.opus", "opus", true},
      {"x.oga", "oga", true},           {"x.wav", "wav", true},           {"x.wma", "wma", true},
      {"x.mka", "mka", true},           {"x.aac", "aac", true},           {"x.m4a", "m4a", true},
      {"/b/x.mp3/", "", false},         {"/b/..", "", false},             {"", "", false},
      {"x.\xC3\x84" "B", "\xC3\x84" "b", false},  // only ASCII letters are lowered
      {"x.m\xFFp3", "", false},  // not UTF-8
      {"\xFF.mp3", "mp3", true},  // only the extension has to be UTF-8
      {"/b.d/noext", "", false},        {"x.mp3 ", "mp3 ", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(lower_extension(row.path), row.ext);
    EXPECT_EQ(is_audio_file(row.path), row.audio);
  }
}

// Builds a version 3 ID3 tag holding one Latin-1 TIT2 frame, plus an APIC frame with a four-byte
// JPEG-typed payload when picture is set, followed by 20 default MPEG frames so audio follows the
// tag.
Bytes mp3_with_title(std::string_view title, bool picture = false) {
  Bytes frames = id3_frame(3, "TIT2", latin1_field(title));
  if (picture) append(frames, id3_frame(3, "APIC", apic_data("image/jpeg", 3, "", hex("FF D8 FF E0"))));
  return cat({id3_tag(3, 0, frames), mpeg_frames(MpegHeader{}, 20)});
}

// Builds an MP4 file through the fixture layout, with a single nam item carrying the title in its
// item list.
Bytes m4b_with_title(std::string_view title) {
  Mp4File layout;
  layout.ilst_children = item_c("nam", 1, str(title));
  return build_mp4(layout);
}

// Reader choice follows the lowercased extension, not the contents. MP3 names get the MP3 reader,
// and m4b, mp4, aac and m4a get the MP4 reader. flac and ogg files give no title, a name that is
// only an extension is refused, and contents of the wrong kind give nothing.
TEST(ProbeFile, DispatchByExtension) {
  TempFolder folder;
  struct Row {
    const char* name;
    Bytes bytes;
    std::string title;
  } rows[] = {
      {"upper.MP3", mp3_with_title("mp3 reader"), "mp3 reader"},
      {"upper.M4B", m4b_with_title("box reader"), "box reader"},
      {"video.mp4", m4b_with_title("mp4 too"), "mp4 too"},
      {"raw.aac", m4b_with_title("aac in boxes"), "aac in boxes"},
      {"song.m4a", m4b_with_title("m4a"), "m4a"},
      {"wrong.flac", mp3_with_title("never opened"), ""},
      {"wrong.ogg", m4b_with_title("never opened"), ""},
      {".mp3", mp3_with_title("hidden name"), ""},
      {"box.mp3", m4b_with_title("not an mp3"), ""},
      {"garbage.m4b", str("not boxes at all, just text"), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Probed got = probe_file(folder.write(row.name, row.bytes));
    EXPECT_EQ(got.title, row.title);
    // When no title is expected the duration must be zero too, so a mismatched file yields an
    // empty result rather than partial metadata.
    if (row.title.empty()) {
      EXPECT_EQ(got.dur, 0);
    }
  }
}

// FIFOs with both probed extensions, a directory named like an MP3, a missing file and a path
// under /dev must all give an empty Probed and no cover; the two FIFOs reach the MP3 and MP4
// readers separately.
TEST(ProbeFile, OnlyRegularFilesAreOpened) {
  TempFolder folder;
  const auto fifo = folder.path() / "pipe.mp3";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto fifo4 = folder.path() / "pipe.m4b";
  ASSERT_EQ(::mkfifo(fifo4.c_str(), 0600), 0);
  const auto dir = folder.path() / "folder.mp3";
  std::filesystem::create_directory(dir);
  // A FIFO would block a blocking open or read forever; the test would hang.
  for (const auto& path : {fifo, fifo4, dir, folder.path() / "missing.mp3", std::filesystem::path("/dev/zero.mp3")}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(probe_file(path), Probed{});
    EXPECT_FALSE(probe_cover(path));
  }
  // A symbolic link to a regular file is followed.
  const auto target = folder.write("real.mp3", mp3_with_title("linked"));
  // Only the link's name is checked for the extension, so this shows the probe follows the link to
  // the regular file behind it instead of refusing the link itself.
  std::filesystem::create_symlink(target, folder.path() / "link.mp3");
  EXPECT_EQ(probe_file(folder.path() / "link.mp3").title, "linked");
}

// A picture comes back only from the MP3 and MP4 readers: a flac name yields none even over MP3
// bytes with an APIC frame, while the covr item built here is expected back with the PNG type.
TEST(ProbeCover, PictureOnlyFromReadersThatFindOne) {
  TempFolder folder;
  Mp4File with_cover;
  with_cover.ilst_children = item("covr", 14, hex("01 02 03"));
  struct Row {
    const char* name;
    Bytes bytes;
    std::optional<Picture> want;
  } rows[] = {
      {"a.mp3", mp3_with_title("t", true), Picture{"image/jpeg", hex("FF D8 FF E0")}},
      {"b.mp3", mp3_with_title("t", false), std::nullopt},
      {"c.m4b", build_mp4(with_cover), Picture{"image/png", hex("01 02 03")}},
      {"d.flac", mp3_with_title("t", true), std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto path = folder.write(row.name, row.bytes);
    EXPECT_EQ(probe_cover(path), row.want);
    // probe_file never keeps a picture but reports that there is one.
    EXPECT_EQ(probe_file(path).has_cover, row.want.has_value());
  }
}

}  // namespace
}  // namespace tavro::media
