#include "scan/drop_copies.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "text/windows_path.h"
#include "text/unicode.h"

namespace tavro::scan {
namespace {

constexpr std::size_t kMinSuffixBytes = 2;
constexpr std::size_t kMaxSuffixBytes = 40;

std::string lower_stem(std::string_view name) { return text::to_lower(text::name_stem(name)); }

bool is_copy_suffix(std::string_view rest) {
  if (rest.size() < kMinSuffixBytes || rest.size() > kMaxSuffixBytes) return false;
  const char first = rest.front();
  return first == ' ' || first == '(' || first == '-' || first == '[' || first == '_';
}

struct SuffixGroup {
  std::vector<std::pair<std::size_t, std::size_t>> pairs;  // (plain, copy)
};

}  // namespace

std::vector<bool> copies_to_drop(const std::vector<std::string>& names,
                                 const std::function<std::uint64_t(std::size_t)>& size_of) {
  const std::size_t n = names.size();
  std::vector<bool> removed(n, false);
  if (n < kMinFilesForCopies) return removed;

  std::vector<std::string> stems;
  stems.reserve(n);
  std::unordered_map<std::string_view, std::size_t> stem_index;
  for (const std::string& name : names) stems.push_back(lower_stem(name));
  for (std::size_t i = 0; i < n; ++i) stem_index[stems[i]] = i;  // the later file wins
  // A plain part can only be found when it is as long as some stem, so other
  // cuts skip the lookup (and the hashing of the part).
  std::vector<bool> stem_length;
  for (const std::string& stem : stems) {
    if (stem.size() >= stem_length.size()) stem_length.resize(stem.size() + 1);
    stem_length[stem.size()] = true;
  }

  // Groups kept in the order their suffix first appeared, so the choice
  // between equally large groups never depends on hashing.
  std::vector<SuffixGroup> groups;
  std::unordered_map<std::string, std::size_t> group_of;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view stem = stems[i];
    // Only the last kMaxSuffixBytes can start a suffix; the cheap suffix test
    // goes before the lookup, which hashes the whole plain part.
    const std::size_t first_cut = stem.size() > kMaxSuffixBytes ? stem.size() - kMaxSuffixBytes : 1;
    for (std::size_t cut = first_cut; cut < stem.size(); ++cut) {
      const std::string_view rest = stem.substr(cut);
      if (!is_copy_suffix(rest) || !stem_length[cut] || !text::is_char_boundary(stem, cut)) continue;
      const auto plain = stem_index.find(stem.substr(0, cut));
      if (plain == stem_index.end()) continue;
      auto [slot, fresh] = group_of.try_emplace(std::string(rest), groups.size());
      if (fresh) groups.emplace_back();
      groups[slot->second].pairs.emplace_back(plain->second, i);
      break;
    }
  }

  const SuffixGroup* taken = nullptr;
  for (const SuffixGroup& g : groups) {
    const std::size_t count = g.pairs.size();
    if (count >= 2 && 2 * count >= n / 2 && (taken == nullptr || count > taken->pairs.size())) {
      taken = &g;
    }
  }
  if (taken == nullptr) return removed;

  std::uint64_t plain_bytes = 0;
  std::uint64_t copy_bytes = 0;
  for (const auto& [plain, copy] : taken->pairs) {
    plain_bytes += size_of(plain);
    copy_bytes += size_of(copy);
  }
  const bool drop_plain = plain_bytes < copy_bytes;
  for (const auto& [plain, copy] : taken->pairs) removed[drop_plain ? plain : copy] = true;
  return removed;
}

}  // namespace tavro::scan
