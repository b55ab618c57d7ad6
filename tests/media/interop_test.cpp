// Files written by other tools at test time: ffmpeg (M4B with a chapter
// track and Nero chapters, MP3 with CHAP frames and a Xing/Info header),
// python3-mutagen (series atoms, freeform keys, TXXX, covers) and sox or
// espeak-ng for the audio. Each test is skipped when its tool is missing.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fixtures/temp_folder.h"
#include "media/mp3_reader.h"
#include "media/mp4_reader.h"
#include "media/probe.h"
#include "scan/known_cache.h"

namespace tavro::media {
namespace {

using fixtures::TempFolder;

// Holds the result of one shell command. status stays -1 when popen fails; otherwise it holds
// pclose's wait status, which is 0 only for a clean exit with code 0.
struct CommandRun {
  int status = -1;
  std::string out;
};

CommandRun run(const std::string& command) {
  CommandRun r;
  // Stderr is discarded, so out holds only standard output, which packet_seconds parses line by
  // line.
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  r.status = ::pclose(pipe);
  return r;
}

// command -v exits 0 only when the shell finds the tool, so a missing tool gives a nonzero status
// and the tests that need it skip.
bool have(const std::string& tool) { return run("command -v " + tool).status == 0; }

// A python3 that can import mutagen; the first one on PATH may not.
std::string mutagen_python() {
  // /usr/bin/python3 is tried before the PATH lookup. The first interpreter whose import of
  // mutagen succeeds is returned.
  for (const char* py : {"/usr/bin/python3", "python3"}) {
    if (run(std::string(py) + " -c 'import mutagen'").status == 0) return py;
  }
  // An empty string tells the mutagen tests to skip.
  return {};
}

// Single quotes keep names with spaces, such as moov behind.m4b, as one shell argument.
std::string quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// Reading only the needed parts of a tag or moov box gives exactly what
// reading all of it gives, with and without the picture.
void expect_needed_equals_whole(const std::filesystem::path& file) {
  // Any extension other than .mp3 goes to the MP4 reader.
  const bool mp3 = file.extension() == ".mp3";
  for (bool want_picture : {false, true}) {
    const auto needed = mp3 ? probe_mp3(file, want_picture) : probe_mp4(file, want_picture);
    const auto whole = mp3 ? probe_mp3(file, want_picture, ReadPlan::kWhole) : probe_mp4(file, want_picture, ReadPlan::kWhole);
    // Both plans must agree on whether the file is readable. An ASSERT here returns from this
    // helper only, and the calling test is still marked failed.
    ASSERT_EQ(needed.has_value(), whole.has_value());
    if (!needed) continue;
    EXPECT_EQ(needed->probed, whole->probed);
    EXPECT_EQ(needed->picture, whole->picture);
  }
}

struct ChapterMark {
  int start_ms;
  int end_ms;
  std::string title;
};

// Four back-to-back chapters in milliseconds. The literal is split right after the last hex escape
// so the letters that follow are not read as more hex digits. That title carries multi-byte UTF-8
// through both tag formats.
const std::vector<ChapterMark> kMarks = {
    {0, 4000, "Opening"}, {4000, 9500, "Zw\xC3\xB6lf Stra\xC3\x9F" "en"}, {9500, 16000, "The Long Middle"}, {16000, 20000, "End"}};

void write_metadata(const std::filesystem::path& file) {
  std::ofstream out(file);
  // The grouping value is what later splits into a series and a part number, and track 4/12 is
  // read back as track 4.
  out << ";FFMETADATA1\ntitle=Interop Title\nalbum=Interop Album\nartist=Reader Name\n"
         "album_artist=Author Name\ngrouping=The Ember Road, Book 3\ntrack=4/12\n";
  // TIMEBASE 1/1000 makes START and END milliseconds, matching ChapterMark.
  for (const auto& m : kMarks) {
    out << "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" << m.start_ms << "\nEND=" << m.end_ms << "\ntitle=" << m.title << "\n";
  }
}

// 20 s of audio: real speech padded with silence when espeak-ng is there,
// else a sweep from sox.
bool make_source(const TempFolder& folder, std::filesystem::path& wav) {
  wav = folder.path() / "source.wav";
  // Three fallbacks are tried in order: espeak-ng speech padded by sox, then a sox sine sweep,
  // then an ffmpeg sine tone. Each one produces 20 s of 44.1 kHz stereo.
  if (have("espeak-ng") && have("sox")) {
    const auto speech = folder.path() / "speech.wav";
    if (run("espeak-ng -w " + quote(speech) + " 'Chapter one. The long middle of the book begins here.'").status == 0 &&
        run("sox " + quote(speech) + " -r 44100 -c 2 " + quote(wav) + " pad 0 20 trim 0 20").status == 0) {
      return true;
    }
  }
  if (have("sox")) return run("sox -n -r 44100 -c 2 " + quote(wav) + " synth 20 sine 200-800").status == 0;
  return run("ffmpeg -y -f lavfi -i 'sine=frequency=440:duration=20' -ac 2 -ar 44100 " + quote(wav)).status == 0;
}

// Seconds of audio by counting the stream's packets.
double packet_seconds(const std::filesystem::path& file, double samples_per_packet) {
  // ffprobe counts the packets of the first audio stream and prints key=value lines for the packet
  // count and the sample rate.
  const CommandRun r = run("ffprobe -v error -count_packets -select_streams a:0 -show_entries stream=nb_read_packets,sample_rate "
                    "-of default=noprint_wrappers=1 " + quote(file));
  double packets = 0, rate = 0;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    // 12 and 16 are the lengths of the two prefixes, so substr leaves just the number.
    if (line.rfind("sample_rate=", 0) == 0) rate = std::stod(line.substr(12));
    if (line.rfind("nb_read_packets=", 0) == 0) packets = std::stod(line.substr(16));
  }
  // For example, 862 packets of 1024 samples at 44100 Hz give about 20.01 s. With no sample rate
  // the -1 result makes the duration check fail.
  return rate > 0 ? packets * samples_per_packet / rate : -1;
}

class Interop : public ::testing::Test {
 protected:
  // Each test gets a fresh folder holding the 20 s source and the metadata file. Without ffmpeg
  // and ffprobe every test in the fixture skips.
  void SetUp() override {
    if (!have("ffmpeg") || !have("ffprobe")) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_TRUE(make_source(folder_, wav_));
    write_metadata(folder_.path() / "meta.txt");
  }

  // Input 0 supplies the audio and input 1 (meta.txt) the tags and chapters. A failed encode is
  // only an EXPECT, so the test goes on and its later checks on the file fail as well.
  std::filesystem::path encode(const std::string& name, const std::string& codec_args) {
    const auto out = folder_.path() / name;
    const CommandRun r = run("ffmpeg -y -i " + quote(wav_) + " -i " + quote(folder_.path() / "meta.txt") +
                      " -map 0:a -map_metadata 1 -map_chapters 1 " + codec_args + " " + quote(out));
    EXPECT_EQ(r.status, 0) << name;
    return out;
  }

  void expect_marks(const std::vector<ProbedChapter>& chapters) {
    ASSERT_EQ(chapters.size(), kMarks.size());
    for (std::size_t i = 0; i < kMarks.size(); ++i) {
      SCOPED_TRACE(kMarks[i].title);
      EXPECT_EQ(chapters[i].second, kMarks[i].title);
      // Starts must match to within 1 ms; chapter ends are not compared.
      EXPECT_NEAR(chapters[i].first, kMarks[i].start_ms / 1000.0, 0.001);
    }
  }

  // The tags every encoded file carries (grouping differs by writer).
  static void expect_common_tags(const Probed& p) {
    EXPECT_EQ(p.title, "Interop Title");
    EXPECT_EQ(p.album, "Interop Album");
    EXPECT_EQ(p.artist, "Reader Name");
    EXPECT_EQ(p.album_artist, "Author Name");
    EXPECT_EQ(p.track, 4u);
  }

  TempFolder folder_;
  std::filesystem::path wav_;
};

TEST_F(Interop, FfmpegM4bWithChapterTrackAndNeroChapters) {
  struct Row {
    const char* name;
    std::string args;
  } rows[] = {
      {"moov behind.m4b", "-c:a aac -b:a 64k -f ipod"},
      {"moov in front.m4b", "-c:a aac -b:a 64k -f ipod -movflags +faststart"},
      {"plain.mp4", "-c:a aac -b:a 48k -f mp4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = encode(row.name, row.args);
    const Probed p = probe_file(file);
    expect_common_tags(p);
    EXPECT_EQ(p.grouping, "The Ember Road, Book 3");
    // AAC packets hold 1024 samples each, so the reader's duration is checked against the stream's
    // real length to within half a second.
    EXPECT_NEAR(p.dur, packet_seconds(file, 1024), 0.5);
    expect_marks(p.chapters);
    expect_needed_equals_whole(file);
    // Each chapter source alone gives the same marks: hide the other one.
    for (const auto& [hide, as] : {std::pair{"chpl", "free"}, std::pair{"chap", "junk"}}) {
      SCOPED_TRACE(std::string("without ") + hide);
      std::string bytes = fixtures::read_text(file).value_or("");
      const std::size_t at = bytes.find(hide);
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, 4, as);
      const auto copy = folder_.path() / (std::string("hidden-") + hide + ".m4b");
      fixtures::write_file(copy, bytes);
      expect_marks(probe_file(copy).chapters);
    }
    // The album artist becomes the known author, and the grouping splits into a series and a part.
    const records::Known k = scan::known_from_probe(p, 1, 2);
    EXPECT_EQ(k.artist, "Author Name");
    EXPECT_EQ(k.series, "The Ember Road");
    EXPECT_EQ(k.spart, "3");
  }
}

TEST_F(Interop, FfmpegMp3WithChapFrames) {
  struct Row {
    const char* name;
    std::string args;
  } rows[] = {
      {"v23.mp3", "-c:a libmp3lame -b:a 64k -id3v2_version 3"},
      {"v24.mp3", "-c:a libmp3lame -b:a 64k -id3v2_version 4"},
      {"vbr.mp3", "-c:a libmp3lame -q:a 5 -id3v2_version 3"},
      {"cbr no xing.mp3", "-c:a libmp3lame -b:a 64k -id3v2_version 3 -write_xing 0"},
      {"mono 22k.mp3", "-c:a libmp3lame -b:a 32k -ac 1 -ar 22050 -id3v2_version 4"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto file = encode(row.name, row.args);
    const Probed p = probe_file(file);
    expect_common_tags(p);
    // ffmpeg writes grouping as TIT1 only in version 2.4 (TXXX "grouping" in 2.3).
    EXPECT_EQ(p.grouping, row.args.find("id3v2_version 4") != std::string::npos ? "The Ember Road, Book 3" : "");
    // MPEG Layer III frames carry 1152 samples, but only 576 at the lower sample rates such as
    // 22050 Hz.
    const double per_packet = std::string(row.name).find("22k") != std::string::npos ? 576 : 1152;
    EXPECT_NEAR(p.dur, packet_seconds(file, per_packet), 0.5);
    expect_marks(p.chapters);
    expect_needed_equals_whole(file);
  }
}

// Mutagen adds series data in three forms, plus a cover, to files ffmpeg already tagged. The
// reader must find each form and return the cover bytes exactly as written.
TEST_F(Interop, MutagenSeriesAtomsFreeformKeysAndCovers) {
  const std::string py = mutagen_python();
  if (py.empty()) GTEST_SKIP() << "python3-mutagen is not installed";
  const auto m4b = encode("tags.m4b", "-c:a aac -b:a 48k -f ipod");
  const auto m4b2 = encode("freeform.m4b", "-c:a aac -b:a 48k -f ipod");
  const auto mp3 = encode("tags.mp3", "-c:a libmp3lame -b:a 48k -id3v2_version 3");
  const auto png = folder_.path() / "cover.png";
  {
    // A minimal PNG signature and header chunk is enough for the type test.
    static constexpr char kHead[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0";
    fixtures::write_file(png, std::string(kHead, sizeof kHead - 1) + std::string(40, 'p'));
  }
  const auto script = folder_.path() / "tag.py";
  // One script tags all three files: series and part as movement atoms, as freeform iTunes keys,
  // and as TXXX frames in mixed case, one in UTF-16 and one in UTF-8.
  fixtures::write_file(script,
                       "import sys\n"
                       "from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm\n"
                       "from mutagen.id3 import ID3, TXXX, APIC\n"
                       "m4b, m4b2, mp3, png = sys.argv[1:5]\n"
                       "cover = open(png, 'rb').read()\n"
                       "f = MP4(m4b)\n"
                       "f['\\xa9mvn'] = ['  The Quillfen Saga ']\n"
                       "f['\\xa9mvi'] = [2]\n"
                       "f['covr'] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]\n"
                       "f.save()\n"
                       "g = MP4(m4b2)\n"
                       "g['----:com.apple.iTunes:SERIES'] = [MP4FreeForm(b'Marrowdeep')]\n"
                       "g['----:com.apple.iTunes:Series Part'] = [MP4FreeForm(b'4.5')]\n"
                       "g['covr'] = [MP4Cover(b'\\xff\\xd8\\xff\\xe0jpegdata', imageformat=MP4Cover.FORMAT_JPEG)]\n"
                       "g.save()\n"
                       "t = ID3(mp3)\n"
                       "t.add(TXXX(encoding=1, desc='Series', text=['Tallow Night']))\n"
                       "t.add(TXXX(encoding=3, desc='series part', text=['7']))\n"
                       "t.add(APIC(encoding=0, mime='image/png', type=3, desc='front', data=cover))\n"
                       "t.save(v2_version=3)\n");
  ASSERT_EQ(run(py + " " + quote(script) + " " + quote(m4b) + " " + quote(m4b2) + " " + quote(mp3) + " " + quote(png)).status, 0);
  const std::string png_bytes = fixtures::read_text(png).value_or("");
  // Copies the picture bytes into a string so they can be compared with the file read back.
  const auto as_string = [](const Picture& p) { return std::string(reinterpret_cast<const char*>(p.data.data()), p.data.size()); };

  struct Row {
    const char* name;
    std::filesystem::path file;
    std::string series, spart, mime, data;
  } rows[] = {
      {"m4b series atoms", m4b, "The Quillfen Saga", "2", "image/png", png_bytes},
      {"m4b freeform keys", m4b2, "Marrowdeep", "4.5", "image/jpeg", std::string("\xff\xd8\xff\xe0jpegdata")},
      {"mp3 TXXX", mp3, "Tallow Night", "7", "image/png", png_bytes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Probed p = probe_file(row.file);
    EXPECT_EQ(p.series, row.series);
    EXPECT_EQ(p.spart, row.spart);
    EXPECT_TRUE(p.has_cover);
    EXPECT_EQ(p.title, "Interop Title");  // the tools kept the earlier tags
    expect_marks(p.chapters);
    const auto picture = probe_cover(row.file);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->mime, row.mime);
    EXPECT_EQ(as_string(*picture), row.data);
    expect_needed_equals_whole(row.file);
  }
}

// Damage inside a real moov box or tag (ffmpeg's boxes, mutagen's padding
// and items): the parts-only read must still match the whole read.
TEST_F(Interop, DamagedRealFilesReadTheSameInPartsAndWhole) {
  const std::string py = mutagen_python();
  if (py.empty()) GTEST_SKIP() << "python3-mutagen is not installed";
  const auto m4b = encode("damage.m4b", "-c:a aac -b:a 32k -f ipod");
  const auto mp3 = encode("damage.mp3", "-c:a libmp3lame -b:a 32k -id3v2_version 4");
  const auto script = folder_.path() / "cover.py";
  fixtures::write_file(script,
                       "import sys\n"
                       "from mutagen.mp4 import MP4, MP4Cover\n"
                       "from mutagen.id3 import ID3, APIC\n"
                       "f = MP4(sys.argv[1])\n"
                       "f['covr'] = [MP4Cover(b'\\xff\\xd8' + bytes(3000), imageformat=MP4Cover.FORMAT_JPEG)]\n"
                       "f.save()\n"
                       "t = ID3(sys.argv[2])\n"
                       "t.add(APIC(encoding=0, mime='image/jpeg', type=3, desc='', data=b'\\xff\\xd8' + bytes(3000)))\n"
                       "t.save(v2_version=4)\n");
  ASSERT_EQ(run(py + " " + quote(script) + " " + quote(m4b) + " " + quote(mp3)).status, 0);
  // Each file is damaged one byte at a time: every seventh byte is set to 0x00 and then to 0xFF,
  // and each damaged copy must read the same under both plans.
  for (const auto& original : {m4b, mp3}) {
    SCOPED_TRACE(original.filename().string());
    const std::string bytes = fixtures::read_text(original).value_or("");
    // The region that holds the facts: the moov box, or the tag before the audio.
    std::size_t from = 0, to = 0;
    if (original.extension() == ".m4b") {
      // Stepping back four bytes from the type name includes the box's size field. For M4B the
      // sweep runs from there to the end of the file.
      from = bytes.find("moov") - 4;
      to = bytes.size();
    } else {
      // For MP3 the sweep starts at byte 0, where the tag header lies, and stops at a fixed bound
      // or at the file end, whichever comes first.
      to = std::min<std::size_t>(bytes.size(), 10 + 4000 + 2000);
    }
    const auto damaged = folder_.path() / ("damaged" + original.extension().string());
    for (std::size_t at = from; at < to; at += 7) {
      for (char value : {'\x00', '\xFF'}) {
        std::string changed = bytes;
        changed[at] = value;
        // Each variant overwrites the same damaged file, so only one copy exists at a time.
        fixtures::write_file(damaged, changed);
        // The offset is traced so that a failure names the byte that was changed.
        SCOPED_TRACE(at);
        expect_needed_equals_whole(damaged);
      }
    }
  }
}

}  // namespace
}  // namespace tavro::media
