/*
 * Picks the trimmed tag text that most of a book's files share, and supplies the key functions and
 * album tidying used with it.
 */
#include "scan/most_common.h"

#include <cstddef>
#include <unordered_map>

#include "text/natural_order.h"
#include "text/words.h"

namespace tavro::scan {
namespace {

// One left-to-right pass: text that the removal brings together is not
// searched again.
void erase_all(std::string& s, std::string_view what) {
  std::string out;
  std::size_t from = 0;
  // Searching resumes after each removed match, so removing "ab" from "aabb" leaves "ab", not an
  // empty text.
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, from)) {
    out.append(s, from, at - from);
    from = at + what.size();
  }
  out.append(s, from);
  s = std::move(out);
}

}  // namespace

std::string most_common(const std::vector<records::Known>& knowns, const KnownKey& key) {
  struct Tally {
    std::string_view text;
    std::size_t count = 0;
  };
  std::vector<Tally> tallies;  // in order of first appearance
  // Keys are views, so no text is copied; each key maps to the slot of its tally, and the tallies
  // keep first-appearance order.
  std::unordered_map<std::string_view, std::size_t> index;
  for (const records::Known& known : knowns) {
    const std::string_view trimmed = text::trim(key(known));
    if (trimmed.empty()) continue;
    auto [slot, fresh] = index.try_emplace(trimmed, tallies.size());
    if (fresh) tallies.push_back(Tally{trimmed, 0});
    ++tallies[slot->second].count;
  }
  const Tally* best = nullptr;
  for (const Tally& t : tallies) {
    // Only a higher count or a strictly shorter text replaces the best. With "Ann" and "Bo" both
    // counted twice, "Bo" wins; texts of equal length keep the earlier one.
    if (best == nullptr || t.count > best->count ||
        (t.count == best->count && t.text.size() < best->text.size())) {
      best = &t;
    }
  }
  return best == nullptr ? std::string() : std::string(best->text);
}

std::string_view album_of(const records::Known& known) { return known.album; }

std::string album_base_of(const records::Known& known) {
  const auto reading = text::disc_number(known.album);
  // A marker with only blanks before it keeps the whole album text.
  if (reading && !text::trim(reading->base).empty()) return std::string(reading->base);
  return known.album;
}

std::string_view artist_of(const records::Known& known) { return known.artist; }

std::string_view series_of(const records::Known& known) { return known.series; }

KnownKey place_in_series(std::string series) {
  return [series = std::move(series)](const records::Known& known) -> std::string_view {
    return text::trim(known.series) == series ? std::string_view(known.spart) : std::string_view();
  };
}

std::string clean_album(std::string_view album) {
  std::string s(album);
  for (const std::string_view marker :
       {"(Unabridged)", "[Unabridged]", "(unabridged)", "- Unabridged", "(Abridged)"}) {
    erase_all(s, marker);
  }
  // Rejoining the words with single blanks also closes the gap a removed marker leaves.
  const std::string joined = text::join(text::split_words(s), " ");
  return std::string(text::trim_end(joined, "-:"));
}

}  // namespace tavro::scan
