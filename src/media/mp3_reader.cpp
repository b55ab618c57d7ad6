#include "media/mp3_reader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "media/id3_frames.h"
#include "media/id3_tag.h"
#include "media/input_file.h"
#include "media/mpeg_frame.h"
#include "media/mpeg_vbr_header.h"
#include "media/sparse_fetch.h"
#include "media/scratch_image.h"

namespace tavro::media {
namespace {

// Most first frames sit right after the tag; a small first read avoids
// pulling in the whole search window.
constexpr std::size_t kFirstAudioRead = 4096;
// Tag reads go on this far, so that runs of small frames cost one read.
constexpr std::size_t kTagReadAhead = 4 * 1024;

// Fetches the tag body frame by frame, leaving the data of picture frames
// unread: with no picture wanted, the parse only notes that one is there.
// The frame walk is the parse's own, so both see the same frames. `written`
// receives the ranges filled.
bool load_body_without_pictures(const InputFile& file, const Id3Header& header, std::span<std::byte> body,
                                ByteRanges& written) {
  SparseFetch fetch(file, kId3HeaderBytes, body, kTagReadAhead);
  const auto load = [&](std::size_t from, std::size_t to) { return fetch.need(from, to); };
  // The extended header's length sits in its first four bytes.
  if (!load(0, 4)) return false;
  std::vector<std::byte> unused;
  const auto area = id3_frames_area(header, body, unused);
  const std::size_t base = static_cast<std::size_t>(area.data() - body.data());
  if (!load(0, base)) return false;
  const std::size_t header_bytes = id3_frame_header_bytes(header.major);
  std::size_t p = 0;
  while (true) {
    if (!load(base + p, base + p + header_bytes)) return false;
    const auto frame = id3_frame_at(area, p, header.major);
    if (!frame) {
      written = fetch.loaded();
      return true;
    }
    if (frame->id != "APIC" && frame->id != "PIC" && !load(base + p + header_bytes, base + frame->next)) return false;
    p = frame->next;
  }
}

// Reads the tag, if any, into `out`; gives where the audio search starts.
std::uint64_t read_tag(const InputFile& file, bool want_picture, ReadPlan how, ProbeOutput& out) {
  std::array<std::byte, kId3HeaderBytes> head{};
  if (!file.read_exact(0, head)) return 0;
  const auto header = parse_id3_header(head);
  if (!header) return 0;
  if (header->size > kMaxId3TagBytes) return header->tag_end();
  // The declared size is checked against the file before anything is allocated.
  if (header->size > file.length() - kId3HeaderBytes) return 0;
  const bool known_version = header->major >= 2 && header->major <= 4;
  if (!known_version) return header->tag_end();
  ScratchImage body(header->size);
  if (!body.valid()) return 0;
  // Unsynchronisation before 2.4 covers the whole body: frame borders are
  // only known once all of it is read.
  const bool whole_body_unsynchronised = header->major < 4 && (header->flags & Id3Header::kUnsynchronisation);
  ByteRanges written;
  bool loaded = false;
  if (how == ReadPlan::kWhole || want_picture || whole_body_unsynchronised) {
    loaded = file.read_exact(kId3HeaderBytes, body.bytes());
    written = {{0, header->size}};
  } else {
    loaded = load_body_without_pictures(file, *header, body.bytes(), written);
  }
  // A failed read leaves the written ranges unknown, so the image is released
  // rather than cleared.
  if (!loaded) return 0;
  body.set_written(std::move(written));
  std::vector<std::byte> storage;
  const auto frames = id3_frames_area(*header, body.bytes(), storage);
  out = read_id3_frames(frames, header->major, want_picture);
  return header->tag_end();
}

// The duration from the first frame at or after `start`; false when the
// search window cannot be read.
bool read_duration(const InputFile& file, std::uint64_t start, double& dur) {
  const std::uint64_t length = file.length();
  const std::size_t window = length > start ? static_cast<std::size_t>(std::min(kAudioSearchBytes, length - start)) : 0;
  std::vector<std::byte> audio(std::min(window, kFirstAudioRead));
  auto got = file.read_some(start, audio);
  if (!got) return false;
  audio.resize(*got);
  std::size_t n = window;
  if (audio.size() < window) {
    // Read on only when the first part holds no frame, or holds one too close
    // to its end for the VBR header tests.
    const auto early = find_mpeg_frame(audio);
    if (!early || early->offset + kVbrHeaderReach > audio.size()) {
      const std::size_t have = audio.size();
      audio.resize(window);
      got = file.read_some(start + have, std::span(audio).subspan(have));
      if (!got) return false;
      audio.resize(have + *got);
      // A file that shrank since its length was taken searches what exists.
      n = audio.size();
    }
  }
  if (n < 5) return true;
  const auto frame = find_mpeg_frame(audio);
  if (frame) dur = mpeg_duration(audio, n, *frame, start, length);
  return true;
}

}  // namespace

std::optional<ProbeOutput> probe_mp3(const std::filesystem::path& path, bool want_picture, ReadPlan how) {
  try {
    const auto file = InputFile::open_regular(path);
    if (!file) return std::nullopt;
    ProbeOutput out;
    const std::uint64_t start = read_tag(*file, want_picture, how, out);
    double dur = 0;
    if (!read_duration(*file, start, dur)) return std::nullopt;
    out.probed.dur = dur;
    return out;
  } catch (...) {
    // Out of memory on a hostile file is a damaged file, not a crash.
    return std::nullopt;
  }
}

}  // namespace tavro::media
