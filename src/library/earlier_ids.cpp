/*
 * Moves progress entries from a book's earlier id to its current id in three passes. The first
 * collects the current ids. The second maps each unused earlier id to its single owner. The third
 * moves a place only when that owner is unambiguous.
 */
#include "library/earlier_ids.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "scan/book_id.h"

namespace tavro::library {

std::size_t move_places_to_current_ids(const std::vector<records::Book>& books, records::ProgressMap& progress) {
  std::unordered_set<std::string> ids;
  for (const records::Book& book : books) ids.insert(book.id);
  // Earlier id to the one book that had it; nullptr when two books did.
  std::unordered_map<std::string, const records::Book*> owner;
  for (const records::Book& book : books) {
    std::string earlier = scan::earlier_book_id(book.id, book.dir);
    // Skipped when the earlier id equals this book's id or another book's current id, since a
    // place under it already belongs to that book.
    if (earlier == book.id || ids.contains(earlier)) continue;
    auto [at, added] = owner.try_emplace(std::move(earlier), &book);
    if (!added) at->second = nullptr;
  }
  std::size_t moved = 0;
  for (const auto& [earlier, book] : owner) {
    if (book == nullptr || progress.contains(book->id)) continue;
    auto place = progress.find(earlier);
    if (place == progress.end()) continue;
    progress.emplace(book->id, std::move(place->second));
    progress.erase(place);
    ++moved;
  }
  return moved;
}

}  // namespace tavro::library
