/*
 * After the text is made valid UTF-8 it is read line by line: the first FILE line gives the
 * sheet's file, TRACK clears the pending title, TITLE sets it, and each "INDEX 01" line becomes an
 * entry carrying the title then in force. Entries turn into chapters in seconds only after all
 * lines are read, because the frame rate chosen depends on every entry.
 */
#include "text/cue_sheet.h"

#include <cstdint>
#include <optional>

#include "text/unicode.h"
#include "text/words.h"

namespace tavro::text {

namespace {

constexpr double kCdFramesPerSecond = 75;
constexpr double kHundredthsPerSecond = 100;

struct IndexEntry {
  std::uint64_t minutes, seconds, frames;
  std::string title;
};

// An unsigned 64-bit decimal with an optional '+'; nullopt for anything
// else, an overflow included.
std::optional<std::uint64_t> read_unsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying: value * 10 + d overflows exactly when value is above (max - d) /
    // 10 in integer division.
    if (value > (UINT64_MAX - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

// "mm:ss:ff" with each piece a number or else 0; nullopt unless there are
// exactly three pieces.
std::optional<IndexEntry> read_index(std::string_view value) {
  std::uint64_t numbers[3] = {0, 0, 0};
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = value.find(':', start);
    const std::size_t end = colon == std::string_view::npos ? value.size() : colon;
    // Pieces past the third are only counted, so "1:2:3:4" makes four and is refused; an empty or
    // non-numeric piece reads as 0, so ":5:" gives 0, 5, 0.
    if (count < 3) numbers[count] = read_unsigned(trim(value.substr(start, end - start))).value_or(0);
    ++count;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count != 3) return std::nullopt;
  return IndexEntry{numbers[0], numbers[1], numbers[2], {}};
}

}  // namespace

std::string_view quoted_text(std::string_view line) {
  const std::size_t open = line.find('"');
  if (open == std::string_view::npos) return {};
  const std::size_t close = line.find('"', open + 1);
  // An unclosed quote takes the rest of the line.
  if (close == std::string_view::npos) return line.substr(open + 1);
  return line.substr(open + 1, close - open - 1);
}

CueSheet parse_cue(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  const std::string_view all = valid;
  CueSheet sheet;
  std::string title;
  std::vector<IndexEntry> entries;

  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t nl = all.find('\n', start);
    const std::size_t end = nl == std::string_view::npos ? all.size() : nl;
    std::string_view raw = all.substr(start, end - start);
    start = end + 1;
    if (raw.ends_with('\r')) raw.remove_suffix(1);

    const std::string_view line = trim(raw);
    // Commands are matched on an upper-case copy; values are always cut
    // from the line itself, at positions mapped back from the copy, since
    // upper-casing changes lengths ("ß" becomes "SS").
    const CaseMapped upper = CaseMapped::upper(line);
    const std::string_view copy = upper.text();
    // Only the first FILE line counts; later ones leave the file as it is.
    if (copy.size() >= 5 && copy.starts_with("FILE ") && sheet.file.empty()) {
      // The quoted value is cut from the original line, so its case is kept.
      sheet.file = std::string(quoted_text(line));
    } else if (copy.starts_with("TRACK ")) {
      title.clear();
    } else if (copy.starts_with("TITLE ")) {
      title = std::string(quoted_text(line));
    } else if (copy.size() >= 9 && copy.starts_with("INDEX 01 ")) {
      // source_pos maps offset 9 of the copy, just past "INDEX 01 ", to the matching offset in the
      // original line before the time is cut.
      if (std::optional<IndexEntry> entry = read_index(trim(line.substr(upper.source_pos(9))))) {
        entry->title = title;
        entries.push_back(std::move(*entry));
      }
    }
  }

  double rate = kCdFramesPerSecond;
  for (const IndexEntry& e : entries) {
    // A frame count of 75 or more cannot be CD frames (0 to 74), so the whole sheet is read as
    // hundredths: 01:02:50 gives about 62.667 s at 75 but 62.5 s if any entry has 80 frames.
    if (e.frames >= 75) rate = kHundredthsPerSecond;
  }
  sheet.chapters.reserve(entries.size());
  for (IndexEntry& e : entries) {
    const double seconds = static_cast<double>(e.minutes) * 60 + static_cast<double>(e.seconds) +
                           static_cast<double>(e.frames) / rate;
    sheet.chapters.push_back({seconds, std::move(e.title)});
  }
  return sheet;
}

}  // namespace tavro::text
