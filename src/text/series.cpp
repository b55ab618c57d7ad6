/*
 * Reads a series name and a place number out of titles and tags. parse_series collects candidate
 * texts and hands each to read_candidate, which looks for a '#' and then a book or volume keyword
 * followed by a number. Lower-cased CaseMapped copies are searched and their positions mapped
 * back, so the returned names keep the source's letter case.
 */
#include "text/series.h"

#include <array>
#include <vector>

#include "text/unicode.h"
#include "text/words.h"

namespace tavro::text {

namespace {

// The blanks on both sides keep "Bookshelf 2" from matching. " book " is tried before ", book ",
// so the text before it may end in ','; tidy_before drops that comma.
constexpr std::array<std::string_view, 8> kSeriesKeywords = {
    " book ", ", book ", " volume ", ", volume ", " vol. ", ", vol. ", " vol ", ", vol "};

// The text before a '#' or keyword, without the signs that join it to the
// number.
std::string_view tidy_before(std::string_view s) {
  return trim(drop_trailing(trim(s), ",-:"));
}

std::optional<SeriesReading> reading_from(std::string_view before, std::string place) {
  const std::string_view s = tidy_before(before);
  if (!has_letter(s)) return std::nullopt;
  return SeriesReading{clean_series_name(s), std::move(place)};
}

std::optional<SeriesReading> read_candidate(std::string_view c) {
  const std::size_t hash = c.rfind('#');
  if (hash != std::string_view::npos) {
    // "The Quillfen Saga #2": the place is "2", and the text before it, "The Quillfen Saga ", is
    // cleaned to "The Quillfen".
    if (std::optional<std::string> place = number_run_after(c, hash + 1)) {
      if (auto reading = reading_from(c.substr(0, hash), std::move(*place))) return reading;
    }
  }
  // Positions found in the lower-cased copy are mapped back, since
  // lower-casing changes lengths.
  const CaseMapped lower = CaseMapped::lower(c);
  for (std::string_view keyword : kSeriesKeywords) {
    // "Marrowdeep Series, Vol. 4": " vol. " matches at the blank after the comma, giving the place
    // "4" and the series "Marrowdeep".
    const std::size_t at = lower.text().rfind(keyword);
    if (at == std::string::npos) continue;
    std::optional<std::string> place =
        number_run_after(c, lower.source_pos(at + keyword.size()));
    if (!place) continue;
    if (auto reading = reading_from(c.substr(0, lower.source_pos(at)), std::move(*place))) {
      return reading;
    }
  }
  return std::nullopt;
}

bool ends_with_nocase(const CaseMapped& lower, std::string_view suffix) {
  return lower.text().ends_with(suffix);
}

}  // namespace

std::optional<SeriesReading> parse_series(std::string_view text, bool tag_text) {
  const std::string valid = to_valid_utf8(text);
  const std::string_view t = trim(valid);
  if (t.empty()) return std::nullopt;

  std::vector<std::string_view> candidates;
  char opener = 0;
  std::size_t open_at = 0;
  // Each opener replaces any earlier one and each closer clears it, so only innermost groups
  // count. In "A (B [C] D)" only "C" is a candidate, and "(x]" gives none.
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char ch = t[i];
    if (ch == '(' || ch == '[') {
      opener = ch;
      open_at = i + 1;
    } else if (ch == ')' || ch == ']') {
      if ((opener == '(' && ch == ')') || (opener == '[' && ch == ']')) {
        candidates.push_back(t.substr(open_at, i - open_at));
      }
      opener = 0;
    }
  }
  if (tag_text) candidates.push_back(t);

  // Later candidates win. With tag_text the whole text, pushed last, is tried first; without it,
  // "X (Y #1) (Z #2)" reads as Z, place 2.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (auto reading = read_candidate(*it)) return reading;
  }
  return std::nullopt;
}

std::string clean_series_name(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  std::string_view s = valid;
  const std::size_t colon = s.rfind(':');
  if (colon != std::string_view::npos) s.remove_prefix(colon + 1);
  s = trim(s);
  const CaseMapped lower = CaseMapped::lower(s);
  const std::size_t mapped = lower.text().size();
  if (ends_with_nocase(lower, " series")) {
    s = s.substr(0, lower.source_pos(mapped - 7));
  } else if (ends_with_nocase(lower, " saga")) {
    s = s.substr(0, lower.source_pos(mapped - 5));
  }
  return std::string(trim(drop_trailing(trim(s), ",-")));
}

std::optional<std::string> number_run_after(std::string_view text, std::size_t pos) {
  if (pos > text.size() || !is_char_boundary(text, pos)) return std::nullopt;
  const std::string_view rest = trim(text.substr(pos));
  // The run stops at the first byte that is neither a digit nor '.', so "3rd" gives "3". A
  // trailing '.' is dropped below, so "3.5." gives "3.5".
  const std::size_t end = std::min(rest.find_first_not_of("0123456789."), rest.size());
  std::string_view run = rest.substr(0, end);
  if (run.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
  run = drop_trailing(run, ".");
  return std::string(run);
}

}  // namespace tavro::text
