/*
 * Reads a title and, when one is found, an author out of a loosely written folder or file name.
 * parse_folder_title first cleans the name: underscores become blanks, brace groups go, and noise
 * words and a leading track number are dropped. It then tries a last " by " author, then an author
 * as the first or the last " - " piece. Otherwise the cleaned name is the title, with no author.
 * looks_like_author, built on is_name_word and the stop-word list, is the test every author
 * candidate must pass.
 */
#include "text/folder_title.h"

#include <algorithm>
#include <array>

#include "text/ascii_case.h"
#include "text/unicode.h"
#include "text/words.h"

namespace tavro::text {

namespace {

// Compared with each word's lower-cased form, so one of these words in any letter case keeps a
// name from reading as an author: "The Road" fails on "the".
constexpr std::array<std::string_view, 23> kNameStopWords = {
    "a",     "of",      "on",       "in",        "to",         "an",         "at",
    "the",   "and",     "for",      "with",      "from",       "books",      "novel",
    "series", "volume", "edition",  "classics",  "audiobook",  "collection", "audiobooks",
    "unabridged", "dramatized"};

constexpr std::array<std::string_view, 4> kNoiseWords = {"mp3s", "(mp3)", "unabridged",
                                                         "(unabridged)"};

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_digit_byte);
}

// "64k", "128k": a bit rate.
bool is_bit_rate(std::string_view lower) {
  return lower.size() >= 2 && lower.back() == 'k' && all_digits(lower.substr(0, lower.size() - 1));
}

// "01.02.03", "1.2.3": three groups of one or two digits.
bool is_dotted_number(std::string_view lower) {
  // Exactly two dots means exactly three pieces, each of one or two digits, so "1.2.3" and
  // "01.02.03" pass while "123.4.5" and "1..2" fail.
  if (std::count(lower.begin(), lower.end(), '.') != 2) return false;
  std::size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t dot = lower.find('.', start);
    const std::size_t end = dot == std::string_view::npos ? lower.size() : dot;
    const std::string_view piece = lower.substr(start, end - start);
    if (piece.size() > 2 || !all_digits(piece)) return false;
    start = end + 1;
  }
  return true;
}

bool is_noise(std::string_view word) {
  const std::string lower = to_lower(word);
  if (std::find(kNoiseWords.begin(), kNoiseWords.end(), lower) != kNoiseWords.end()) return true;
  return is_bit_rate(lower) || is_dotted_number(lower);
}

// Drops '{…}' groups, nested ones included; an unclosed '{' drops the rest.
std::string drop_brace_groups(std::string_view s) {
  std::string out;
  int depth = 0;
  for (char c : s) {
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      // A '}' with no open group is dropped too and never takes depth below zero, so "a}b{c}d"
      // gives "abd".
      if (depth > 0) --depth;
    } else if (depth == 0) {
      out.push_back(c);
    }
  }
  return out;
}

// "01 - Title", "[07] Title", "01a Title" lose their track number; "1984"
// and "01Title" stay.
std::string_view drop_track_number(std::string_view s) {
  std::size_t lead = 0;
  bool digit = false;
  while (lead < s.size() && (is_digit_byte(s[lead]) || s[lead] == '[' || s[lead] == ']')) {
    digit = digit || is_digit_byte(s[lead]);
    ++lead;
  }
  // Brackets without a digit, as in "[Intro] Tale", are no track number.
  if (!digit) return s;
  std::string_view rest = s.substr(lead);
  if (rest.empty()) return s;
  // A single lower-case letter and a blank after the digits belong to the number: for "01a Title"
  // the rest becomes " Title".
  if (rest.size() > 1 && rest[0] >= 'a' && rest[0] <= 'z' && rest[1] == ' ') rest.remove_prefix(1);
  const std::size_t sep = rest.find_first_not_of(" -._");
  if (sep == std::string_view::npos) return s;
  if (rest[0] != ' ' && rest[0] != '-' && rest[0] != '.') return s;
  // For "01 - Title" the rest is " - Title" and sep is 3, giving "Title".
  return rest.substr(sep);
}

// Returns at least one piece and keeps empty ones, so " - Title" splits into "" and "Title".
std::vector<std::string_view> split_on(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) break;
    pieces.push_back(s.substr(start, at - start));
    start = at + sep.size();
  }
  pieces.push_back(s.substr(start));
  return pieces;
}

// Each comma part must itself be 2 to 4 name words, so "Jane Roe, John Doe" passes and "Roe, Jane"
// does not.
bool all_comma_parts_are_names(std::string_view s) {
  for (std::string_view part : split_on(s, ",")) {
    if (!looks_like_author(trim(part))) return false;
  }
  return true;
}

bool is_name_word(std::string_view word) {
  const std::string lower = to_lower(word);
  if (std::find(kNameStopWords.begin(), kNameStopWords.end(), lower) != kNameStopWords.end()) {
    return false;
  }
  bool all_upper = true;
  bool first = true;
  for (std::size_t i = 0; i < word.size();) {
    const Utf8Char c = decode_utf8(word, i);
    i += c.len;
    const bool letter = is_alphabetic(c.cp);
    // Only the first character must be an upper-case letter; later ones may be letters of any case
    // or one of ' , - and '.'.
    if (first && !(letter && is_uppercase(c.cp))) return false;
    first = false;
    if (!letter && c.cp != '\'' && c.cp != ',' && c.cp != '-' && c.cp != '.') return false;
    all_upper = all_upper && is_uppercase(c.cp);
  }
  // "TJ" and "ABC" read as acronyms; "T" and "T.J." as initials.
  return word.size() <= 1 || !all_upper;
}

}  // namespace

std::vector<std::string_view> drop_noise_words(const std::vector<std::string_view>& words) {
  std::vector<std::string_view> kept;
  for (std::string_view w : words) {
    if (!is_noise(w)) kept.push_back(w);
  }
  return kept;
}

bool looks_like_author(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  const std::vector<std::string_view> words = split_words(valid);
  // The words are counted after the repaired copy is split, so a lone "Tolkien" or a five-word
  // phrase never reads as an author.
  if (words.size() < 2 || words.size() > 4) return false;
  return std::all_of(words.begin(), words.end(), is_name_word);
}

bool is_generic_title(std::string_view text) {
  if (is_ascii(text)) {
    // The same tests on ASCII text need no lower-cased copy.
    if (text.empty()) return true;
    if (text.size() >= 5 && ascii_iequal(text.substr(0, 5), "track")) return true;
    return text.find_first_not_of(" 0123456789") == std::string_view::npos;
  }
  const std::string lower = to_lower(to_valid_utf8(text));
  if (lower.empty()) return true;
  if (lower.size() >= 5 && lower.starts_with("track")) return true;
  return lower.find_first_not_of(" 0123456789") == std::string::npos;
}

TitleReading parse_folder_title(std::string_view name) {
  // Underscores become blanks before words are split, and brace groups go first because one group
  // may cover several words.
  std::string s = to_valid_utf8(name);
  std::replace(s.begin(), s.end(), '_', ' ');
  s = drop_brace_groups(s);
  const std::string joined = join(drop_noise_words(split_words(s)), " ");
  const std::string cleaned(trim(drop_track_number(joined), ",-"));

  // " by ": the last one, in any letter case. Positions found in the
  // lower-cased copy are mapped back, since lower-casing changes lengths.
  const CaseMapped lower = CaseMapped::lower(cleaned);
  // rfind takes the last " by ", so "Stand by Me by Jane Roe" gives the title "Stand by Me" and
  // the author "Jane Roe".
  const std::size_t by = lower.text().rfind(" by ");
  if (by != std::string::npos) {
    const std::string_view c = cleaned;
    // by + 4 skips " by " in the lowered text, and the position is mapped back before the original
    // is cut.
    const std::string_view author = trim(c.substr(lower.source_pos(by + 4)));
    if (looks_like_author(author)) {
      return {std::string(trim(c.substr(0, lower.source_pos(by)))), std::string(author)};
    }
  }

  const std::vector<std::string_view> pieces = split_on(cleaned, " - ");
  if (pieces.size() == 1) return {cleaned, {}};
  const std::string_view first = trim(pieces.front());
  const std::string_view last = trim(pieces.back());
  const bool first_is_author = first.find(',') == std::string_view::npos
                                   ? looks_like_author(first)
                                   : all_comma_parts_are_names(first);
  // The first piece wins when both ends look like names; the pieces after it are rejoined with " -
  // ", so "Jane Roe - Tale - Two" keeps "Tale - Two".
  if (first_is_author) {
    const std::vector<std::string_view> rest(pieces.begin() + 1, pieces.end());
    return {std::string(trim(join(rest, " - "))), std::string(first)};
  }
  // "The Road - Jane Roe": the first piece fails on the stop word "the", and the last piece
  // passes.
  if (looks_like_author(last)) {
    const std::vector<std::string_view> rest(pieces.begin(), pieces.end() - 1);
    return {std::string(trim(join(rest, " - "))), std::string(last)};
  }
  return {cleaned, {}};
}

}  // namespace tavro::text
