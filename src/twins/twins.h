// Twins: the same audiobook in the local library and in the list the paired
// PC offers. Pairs each library book with at most one PC book: the same id
// first, else the same title key, authors that do not contradict, and the
// closest duration.
//
// find_twins works on TwinCandidate views instead of the library's Book or
// the PC client's PcBook, so that this module depends on neither record;
// the template overload makes the views from any record with id, title,
// author and dur fields. Views borrow the records' strings, which must
// outlive the call; the returned map owns its strings.
//
// Pure functions, safe from any thread.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavro::twins {

struct TwinCandidate {
  std::string_view id;
  std::string_view title;
  std::string_view author;
  double dur = 0;  // seconds; a NaN never displaces the closest so far, nor is displaced
};

// Library book id to the id of its PC twin. Iteration order carries no
// meaning.
using TwinsMap = std::unordered_map<std::string, std::string>;

TwinsMap find_twins(std::span<const TwinCandidate> books,
                    std::span<const TwinCandidate> pc_books);

template <class Record>
std::vector<TwinCandidate> twin_candidates(const std::vector<Record>& records) {
  std::vector<TwinCandidate> out;
  out.reserve(records.size());
  for (const Record& r : records) out.push_back({r.id, r.title, r.author, r.dur});
  return out;
}

template <class Book, class PcBook>
TwinsMap find_twins(const std::vector<Book>& books, const std::vector<PcBook>& pc_books) {
  const std::vector<TwinCandidate> a = twin_candidates(books);
  const std::vector<TwinCandidate> b = twin_candidates(pc_books);
  return find_twins(std::span<const TwinCandidate>(a), std::span<const TwinCandidate>(b));
}

// Lower-case words of the title outside brackets, apostrophes dropped,
// without "a", "an", "the", "unabridged", "abridged", "audiobook" unless
// nothing else is left; joined by single blanks.
std::string title_key(std::string_view title);

// Lower-case runs of letters and digits of at least 3 bytes, "and" left out.
std::vector<std::string> author_words(std::string_view author);

// False only when both authors have words and they share none.
bool author_match(const TwinCandidate& book, const TwinCandidate& pc_book);

}  // namespace tavro::twins
