/*
 * Pairs library books with PC books by id, then by title key, author words and duration. title_key
 * and author_words reduce free text to forms that compare by plain equality. find_twins indexes
 * the PC list by id and by title key once. For each library book it then tries an id match, and
 * otherwise a title match filtered by authors and ranked by duration difference. PC author words
 * are built lazily and cached per PC book, only when some library title reaches that book.
 */
#include "twins/twins.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "text/unicode.h"
#include "text/words.h"

namespace tavro::twins {

namespace {

using text::Utf8Char;

// Compared after lower-casing, against whole words of the key.
constexpr std::array<std::string_view, 6> kTitleStopWords = {"unabridged", "abridged",
                                                             "audiobook",  "a",
                                                             "an",         "the"};
// Counted in bytes, not characters: li is dropped while lü (3 bytes in UTF-8) is kept.
constexpr std::size_t kMinAuthorWordBytes = 3;

bool is_word_char(char32_t cp) {
  return text::is_ascii_letter(cp) || text::is_ascii_digit(cp) || text::is_alphabetic(cp) ||
         text::is_numeric(cp);
}

// The ASCII apostrophe and U+2019, so Don't and Don’t both key as dont.
bool is_apostrophe(char32_t cp) { return cp == U'\'' || cp == U'\u2019'; }

bool share_a_word(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (const std::string& w : a) {
    if (std::find(b.begin(), b.end(), w) != b.end()) return true;
  }
  return false;
}

// An empty list on either side is no evidence, not a mismatch.
bool words_match(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.empty() || b.empty() || share_a_word(a, b);
}

}  // namespace

std::string title_key(std::string_view title) {
  // Made valid first so every decoded character is a real code point; ill-formed bytes become
  // U+FFFD, which is not a word character and turns into a blank.
  const std::string valid = text::to_valid_utf8(title);
  std::string kept;
  // One depth for all three bracket kinds: ( closed by ] still closes, a stray closer is ignored,
  // and an unclosed opener hides the rest of the title.
  int depth = 0;
  for (std::size_t i = 0; i < valid.size();) {
    const Utf8Char c = text::decode_utf8(valid, i);
    const std::string_view bytes = std::string_view(valid).substr(i, c.len);
    i += c.len;
    if (c.cp == '(' || c.cp == '[' || c.cp == '{') {
      ++depth;
    } else if (c.cp == ')' || c.cp == ']' || c.cp == '}') {
      if (depth > 0) --depth;
    } else if (depth > 0 || is_apostrophe(c.cp)) {
      continue;
    } else if (is_word_char(c.cp)) {
      kept.append(bytes);
    } else {
      kept.push_back(' ');
    }
  }
  // Lower-cased as a whole, so a word-final capital sigma becomes 'ς' just
  // as it does in any other lower-cased text.
  const std::string lower = text::to_lower(kept);
  const std::vector<std::string_view> words = text::split_words(lower);
  std::vector<std::string_view> meaningful;
  for (std::string_view w : words) {
    if (std::find(kTitleStopWords.begin(), kTitleStopWords.end(), w) == kTitleStopWords.end()) {
      meaningful.push_back(w);
    }
  }
  // The Hobbit (Unabridged) keys as hobbit; a title of stop words only, such as The Audiobook,
  // keeps them all as the audiobook rather than an empty key.
  return text::join(meaningful.empty() ? words : meaningful, " ");
}

std::vector<std::string> author_words(std::string_view author) {
  // Lower-cased before splitting, so the 3-byte floor and the and test see lower-case runs;
  // apostrophes split words here, so O'Brien yields only brien.
  const std::string lower = text::to_lower(text::to_valid_utf8(author));
  std::vector<std::string> words;
  std::string run;
  const auto flush = [&] {
    if (run.size() >= kMinAuthorWordBytes && run != "and") words.push_back(run);
    run.clear();
  };
  for (std::size_t i = 0; i < lower.size();) {
    const Utf8Char c = text::decode_utf8(lower, i);
    if (is_word_char(c.cp)) {
      run.append(lower, i, c.len);
    } else {
      flush();
    }
    i += c.len;
  }
  flush();
  return words;
}

bool author_match(const TwinCandidate& book, const TwinCandidate& pc_book) {
  return words_match(author_words(book.author), author_words(pc_book.author));
}

TwinsMap find_twins(std::span<const TwinCandidate> books,
                    std::span<const TwinCandidate> pc_books) {
  std::unordered_map<std::string, std::vector<std::size_t>> by_title;
  // emplace leaves an existing entry, so among PC books sharing an id the first one wins.
  std::unordered_map<std::string_view, std::size_t> by_id;  // the first PC book with each id
  for (std::size_t i = 0; i < pc_books.size(); ++i) {
    // Each key lists its PC books in input order, which later settles duration ties in favour of
    // the earlier book.
    by_title[title_key(pc_books[i].title)].push_back(i);
    by_id.emplace(pc_books[i].id, i);
  }
  // A PC book's author words, made at most once however many books share its title.
  std::vector<std::optional<std::vector<std::string>>> pc_words(pc_books.size());

  TwinsMap twins;
  for (const TwinCandidate& book : books) {
    // A downloaded PC book shown in the library is the PC copy itself.
    if (book.id.starts_with("pc:")) continue;

    const auto same_id = by_id.find(book.id);
    if (same_id != by_id.end()) {
      // An id match wins outright, whatever the titles, authors or durations say.
      twins[std::string(book.id)] = std::string(pc_books[same_id->second].id);
      continue;
    }

    const std::string key = title_key(book.title);
    // A title with no word characters outside brackets has an empty key and is never matched by
    // title.
    if (key.empty()) continue;
    const auto found = by_title.find(key);
    if (found == by_title.end()) continue;

    const std::vector<std::string> words = author_words(book.author);
    std::optional<std::size_t> best;
    for (std::size_t i : found->second) {
      const TwinCandidate& pc = pc_books[i];
      if (!pc_words[i]) pc_words[i] = author_words(pc.author);
      // PC books whose authors conflict are passed over; when all of them do, the book gets no
      // twin.
      if (!words_match(words, *pc_words[i])) continue;
      // Strictly closer only: ties keep the earlier book, and a NaN
      // difference never compares smaller.
      if (!best || std::abs(pc.dur - book.dur) < std::abs(pc_books[*best].dur - book.dur)) {
        // For a 3600 s library book and PC books of 3500 s and 3700 s, both differ by 100, so the
        // first listed stays.
        best = i;
      }
    }
    // Several library books may name the same PC book; a PC book stays available after it has been
    // taken.
    if (best) twins[std::string(book.id)] = std::string(pc_books[*best].id);
  }
  return twins;
}

}  // namespace tavro::twins
