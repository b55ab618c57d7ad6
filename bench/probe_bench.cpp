// The media probe beside TagLib and libavformat, in one process, over a
// generated corpus (make_probe_corpus.sh). For every file kind and reader:
// files per second with a warm page cache, bytes read per file (rchar of
// /proc/self/io, which counts every read system call), and per reader the
// peak resident memory (VmHWM, reset through /proc/self/clear_refs).
//
// What each reader is asked for, per file:
//   ours             probe_file: duration, title, album, artist, album
//                    artist, track, grouping, series, part, chapters, whether
//                    there is a cover
//   ours + picture   the same with the cover picture's bytes
//   taglib           the same facts through TagLib 1.13: FileRef tags and
//                    average audio properties, ID3v2 CHAP/APIC/TIT1/TPE2/TXXX
//                    frames for MP3, the item map for MP4 (TagLib 1.13 reads
//                    no MP4 chapters)
//   lavf open        avformat_open_input: duration, tags, chapters and the
//                    attached picture as the demuxer's header gives them
//   lavf as ffprobe  the same plus avformat_find_stream_info, as ffprobe does
//
// Usage: probe_bench <corpus folder> [rounds]. Figures only; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "media/audio_file.h"
#include "media/mp3_reader.h"
#include "media/mp4_reader.h"
#include "media/probe.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/chapterframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

// What a reader found in one file; summed per kind to show that every
// reader did its work.
struct Facts {
  double dur = 0;
  std::size_t chapters = 0;
  bool cover = false;
  bool title = false;
};

using Reader = std::function<Facts(const fs::path&)>;

// Values that TagLib and libavformat hand out are added here so that no
// reading is optimised away.
volatile std::size_t g_sink = 0;

std::uint64_t read_chars() {
  std::ifstream io("/proc/self/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return 0;
}

long status_kib(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  }
  return -1;
}

bool reset_peak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  return static_cast<bool>(clear.flush());
}

Facts ours(const fs::path& p) {
  const auto probed = tavro::media::probe_file(p);
  return {probed.dur, probed.chapters.size(), probed.has_cover, !probed.title.empty()};
}

Facts ours_with_picture(const fs::path& p) {
  const std::string ext = tavro::media::lower_extension(p);
  auto out = ext == "mp3" ? tavro::media::probe_mp3(p, true) : tavro::media::probe_mp4(p, true);
  if (!out) return {};
  return {out->probed.dur, out->probed.chapters.size(), out->picture.has_value(), !out->probed.title.empty()};
}

Facts taglib(const fs::path& p) {
  Facts f;
  if (p.extension() == ".mp3") {
    TagLib::MPEG::File file(p.c_str(), true, TagLib::AudioProperties::Average);
    if (!file.isValid()) return f;
    if (auto* props = file.audioProperties()) f.dur = props->lengthInMilliseconds() / 1000.0;
    f.title = !file.tag()->title().isEmpty();
    g_sink = g_sink + file.tag()->track() + file.tag()->album().size() + file.tag()->artist().size();
    if (auto* id3 = file.ID3v2Tag()) {
      const auto& frames = id3->frameListMap();
      for (const char* id : {"TPE2", "TIT1", "TXXX"}) {
        if (auto it = frames.find(id); it != frames.end()) g_sink = g_sink + it->second.front()->toString().size();
      }
      if (auto it = frames.find("CHAP"); it != frames.end()) {
        for (auto* frame : it->second) {
          auto* chap = dynamic_cast<TagLib::ID3v2::ChapterFrame*>(frame);
          if (chap == nullptr) continue;
          g_sink = g_sink + chap->startTime();
          const auto& titles = chap->embeddedFrameList("TIT2");
          if (!titles.isEmpty()) g_sink = g_sink + titles.front()->toString().size();
          ++f.chapters;
        }
      }
      f.cover = frames.contains("APIC");
    }
    return f;
  }
  TagLib::MP4::File file(p.c_str(), true, TagLib::AudioProperties::Average);
  if (!file.isValid()) return f;
  if (auto* props = file.audioProperties()) f.dur = props->lengthInMilliseconds() / 1000.0;
  auto* tag = file.tag();
  f.title = !tag->title().isEmpty();
  g_sink = g_sink + tag->track() + tag->album().size() + tag->artist().size();
  const auto& items = tag->itemMap();
  for (const char* key : {"aART", "\251grp", "\251mvn", "\251mvi", "trkn", "----:com.apple.iTunes:SERIES PART"}) {
    if (auto it = items.find(key); it != items.end()) g_sink = g_sink + it->second.isValid();
  }
  if (auto it = items.find("covr"); it != items.end()) f.cover = !it->second.toCoverArtList().isEmpty();
  return f;
}

Facts lavf(const fs::path& p, bool find_stream_info) {
  Facts f;
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, p.c_str(), nullptr, nullptr) != 0) return f;
  if (find_stream_info) avformat_find_stream_info(ctx, nullptr);
  if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) {
    f.dur = ctx->duration / double(AV_TIME_BASE);
  } else {
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVStream* st = ctx->streams[i];
      if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && st->duration != AV_NOPTS_VALUE) {
        f.dur = st->duration * av_q2d(st->time_base);
      }
    }
  }
  f.title = av_dict_get(ctx->metadata, "title", nullptr, 0) != nullptr;
  for (const char* key : {"album", "artist", "album_artist", "grouping", "track"}) {
    g_sink = g_sink + (av_dict_get(ctx->metadata, key, nullptr, 0) != nullptr);
  }
  for (unsigned i = 0; i < ctx->nb_chapters; ++i) {
    if (av_dict_get(ctx->chapters[i]->metadata, "title", nullptr, 0)) ++f.chapters;
  }
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    if (ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) f.cover = ctx->streams[i]->attached_pic.size > 0;
  }
  avformat_close_input(&ctx);
  return f;
}

constexpr double kMinRoundSeconds = 0.25;

struct Cell {
  double files_per_s = 0;
  double bytes_per_file = 0;
  std::size_t with_dur = 0;
  std::size_t chapters = 0;
  std::size_t covers = 0;
  std::size_t titles = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus folder> [rounds]\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  av_log_set_level(AV_LOG_QUIET);

  std::map<std::string, std::vector<fs::path>> kinds;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const auto ext = entry.path().extension();
    if (ext != ".mp3" && ext != ".m4b") continue;
    kinds[entry.path().parent_path().filename().string()].push_back(entry.path());
  }
  std::size_t total = 0;
  for (auto& [kind, files] : kinds) {
    std::sort(files.begin(), files.end());
    total += files.size();
  }
  // Warm the page cache once for everybody.
  {
    std::vector<char> buf(1 << 20);
    for (const auto& [kind, files] : kinds) {
      for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        while (in.read(buf.data(), static_cast<std::streamsize>(buf.size())) || in.gcount() > 0) {
        }
      }
    }
  }

  const std::vector<std::pair<std::string, Reader>> readers = {
      {"ours", ours},
      {"ours + picture", ours_with_picture},
      {"taglib", taglib},
      {"lavf open", [](const fs::path& p) { return lavf(p, false); }},
      {"lavf as ffprobe", [](const fs::path& p) { return lavf(p, true); }},
  };

  std::printf("corpus: %s, %zu files, %d timed rounds per reader and kind\n\n", root.c_str(), total, rounds);
  std::map<std::string, std::map<std::string, Cell>> table;
  std::map<std::string, long> peaks;
  std::map<std::string, long> bases;
  const long start_rss = status_kib("VmRSS:");
  for (const auto& [name, reader] : readers) {
    const bool peak_ok = reset_peak();
    bases[name] = status_kib("VmRSS:");
    for (const auto& [kind, files] : kinds) {
      Cell cell;
      for (const auto& f : files) {  // one untimed pass: code and data warm
        const Facts facts = reader(f);
        cell.chapters += facts.chapters;
        cell.covers += facts.cover ? 1 : 0;
        cell.titles += facts.title ? 1 : 0;
        cell.with_dur += facts.dur > 0 ? 1 : 0;
      }
      std::vector<double> speeds;
      std::uint64_t bytes = 0;
      for (int r = 0; r < rounds; ++r) {
        // A round passes over the kind's files until it has run for a
        // while, so that kinds of a few files are timed as well as others.
        const std::uint64_t before = read_chars();
        const auto t0 = std::chrono::steady_clock::now();
        std::size_t done = 0;
        double s = 0;
        do {
          for (const auto& f : files) reader(f);
          done += files.size();
          s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        } while (s < kMinRoundSeconds);
        bytes = (read_chars() - before) / (done / files.size());
        speeds.push_back(done / s);
      }
      std::sort(speeds.begin(), speeds.end());
      cell.files_per_s = speeds[speeds.size() / 2];
      cell.bytes_per_file = double(bytes) / files.size();
      table[kind][name] = cell;
    }
    peaks[name] = peak_ok ? status_kib("VmHWM:") : -1;
  }

  for (const auto& [kind, cells] : table) {
    std::printf("%s (%zu files)\n", kind.c_str(), kinds[kind].size());
    std::printf("  %-16s %12s %14s %10s %10s %8s %8s\n", "reader", "files/s", "KiB read/file", "with dur", "chapters",
                "covers", "titles");
    for (const auto& [name, reader] : readers) {
      const Cell& c = cells.at(name);
      std::printf("  %-16s %12.0f %14.1f %10zu %10zu %8zu %8zu\n", name.c_str(), c.files_per_s, c.bytes_per_file / 1024,
                  c.with_dur, c.chapters, c.covers, c.titles);
    }
    std::printf("\n");
  }
  std::printf("peak resident memory (VmHWM over the reader's runs; %.1f MiB resident at start)\n", start_rss / 1024.0);
  std::printf("  %-16s %10s %16s\n", "reader", "peak MiB", "above its start");
  for (const auto& [name, reader] : readers) {
    std::printf("  %-16s %10.1f %12.1f MiB\n", name.c_str(), peaks[name] / 1024.0, (peaks[name] - bases[name]) / 1024.0);
  }
  return 0;
}
