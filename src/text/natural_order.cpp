#include "text/natural_order.h"

#include <array>

#include "text/unicode.h"
#include "text/windows_path.h"
#include "text/words.h"

namespace tavro::text {

namespace {

constexpr std::uint64_t kMaxNumber = UINT64_MAX;
constexpr std::array<std::string_view, 6> kPartPrefixes = {"part ", "book ", "volume ",
                                                           "vol ",  "disc ", "cd "};
constexpr std::array<std::string_view, 3> kDiscKeywords = {"disc", "disk", "cd"};
constexpr std::size_t kMaxRomanLetters = 6;
constexpr std::size_t kMaxDiscDigits = 3;

bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }
bool is_letter_byte(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::uint64_t read_number(std::string_view digits) {
  std::uint64_t value = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    if (value > (kMaxNumber - d) / 10) return kMaxNumber;  // saturate, never wrap
    value = value * 10 + d;
  }
  return value;
}

int roman_letter(char c) {
  switch (c) {
    case 'i': return 1;
    case 'v': return 5;
    case 'x': return 10;
    case 'l': return 50;
    default: return 0;
  }
}

// The value of a short numeral of i, v, x and l; 0 when it is not one.
std::uint64_t roman_value(std::string_view letters) {
  if (letters.empty() || letters.size() > kMaxRomanLetters) return 0;
  int total = 0;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const int v = roman_letter(letters[i]);
    if (v == 0) return 0;
    const int next = i + 1 < letters.size() ? roman_letter(letters[i + 1]) : 0;
    total += v < next ? -v : v;
  }
  return total < 1 ? 0 : static_cast<std::uint64_t>(total);
}

// Where the tokens of a name go: a NaturalKey, or the one byte string of a
// NaturalSortKey.
struct TokenList {
  NaturalKey& key;
  void number(std::uint64_t n) { key.push_back({Token::Kind::kNumber, n, {}}); }
  void text(std::string_view t) { key.push_back({Token::Kind::kText, 0, std::string(t)}); }
};

// Byte order of the encoding is token order: a number is 0x01 and its eight
// bytes, most significant first; a text is 0x02, its bytes with 0x00 written
// as 0x00 0x01, and 0x00 0x00. Each token is self-delimiting, a number
// sorts before any text, a text before its own continuations, and a key
// before its own continuations, as natural_key_less has it.
struct TokenBytes {
  std::string& out;
  void number(std::uint64_t n) {
    char bytes[9] = {'\x01'};
    for (int i = 0; i < 8; ++i) bytes[1 + i] = static_cast<char>((n >> (56 - 8 * i)) & 0xFF);
    out.append(bytes, sizeof bytes);
  }
  void text(std::string_view t) {
    out += '\x02';
    for (std::size_t nul = t.find('\0'); nul != std::string_view::npos; nul = t.find('\0')) {
      out.append(t.substr(0, nul));
      out.append("\0\x01", 2);
      t.remove_prefix(nul + 1);
    }
    out.append(t);
    out.append("\0\0", 2);
  }
};

// A run of non-digits: one text token, or three when a part word is
// followed by a Roman numeral. Only the first occurrence of each prefix is
// looked at.
template <class Sink>
void push_text_run(std::string_view run, Sink& key) {
  // Every prefix ends in a blank, so a run where no blank is followed by a
  // numeral can have no part number, whichever prefix would come first.
  bool numeral_after_blank = false;
  for (std::size_t blank = run.find(' '); blank != std::string_view::npos && !numeral_after_blank;
       blank = run.find(' ', blank + 1)) {
    std::size_t end = blank + 1;
    while (end < run.size() && is_letter_byte(run[end])) ++end;
    numeral_after_blank = roman_value(run.substr(blank + 1, end - blank - 1)) != 0;
  }
  if (!numeral_after_blank) {
    key.text(run);
    return;
  }
  for (std::string_view prefix : kPartPrefixes) {
    const std::size_t at = run.find(prefix);
    if (at == std::string_view::npos) continue;
    const std::size_t after = at + prefix.size();
    if (after == run.size()) continue;
    std::size_t end = after;
    while (end < run.size() && is_letter_byte(run[end])) ++end;
    const std::uint64_t value = roman_value(run.substr(after, end - after));
    if (value == 0) continue;
    key.text(run.substr(0, after));
    key.number(value);
    if (end < run.size()) key.text(run.substr(end));
    return;
  }
  key.text(run);
}

// The tokens of `name`, lower-cased, in order.
template <class Sink>
void tokenize(std::string_view name, Sink& key) {
  const std::string lower = is_valid_utf8(name) ? to_lower(name) : to_lower(to_valid_utf8(name));
  const std::string_view s = lower;
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t end = i;
    const bool digits = is_digit_byte(s[i]);
    while (end < s.size() && is_digit_byte(s[end]) == digits) ++end;
    if (digits) {
      key.number(read_number(s.substr(i, end - i)));
    } else {
      push_text_run(s.substr(i, end - i), key);
    }
    i = end;
  }
}

int compare_tokens(const Token& a, const Token& b) {
  if (a.kind != b.kind) return a.kind == Token::Kind::kNumber ? -1 : 1;
  if (a.number != b.number) return a.number < b.number ? -1 : 1;
  return a.text.compare(b.text);  // char_traits<char> compares bytes unsigned
}

std::string replace_backslashes(std::string text) {
  // Searched with find (memchr), since most paths hold no backslash at all.
  for (std::size_t at = text.find('\\'); at != std::string::npos; at = text.find('\\', at + 1)) text[at] = '/';
  return text;
}

}  // namespace

NaturalKey natural_key(std::string_view name) {
  NaturalKey key;
  TokenList sink{key};
  tokenize(name, sink);
  return key;
}

NaturalSortKey natural_sort_key(std::string_view name) {
  NaturalSortKey key;
  key.bytes.reserve(name.size() + 16);
  TokenBytes sink{key.bytes};
  tokenize(name, sink);
  return key;
}

NaturalKey name_natural_key(std::string_view path) {
  const std::optional<std::string_view> name = path_file_name(path);
  return name ? natural_key(*name) : NaturalKey{};
}

bool natural_key_less(const NaturalKey& a, const NaturalKey& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int c = compare_tokens(a[i], b[i]);
    if (c != 0) return c < 0;
  }
  return a.size() < b.size();
}

std::optional<DiscReading> disc_number(std::string_view name) {
  const std::string source = to_valid_utf8(name);
  const CaseMapped lower = CaseMapped::lower(source);
  const std::string_view s = lower.text();

  struct Char {
    std::size_t start;
    char32_t cp;
  };
  std::vector<Char> chars;
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_utf8(s, i);
    chars.push_back({i, c.cp});
    i += c.len;
  }

  std::size_t n = chars.size();  // chars [0, n) are still in play
  while (n > 0 && (is_white_space(chars[n - 1].cp) || chars[n - 1].cp == ')' ||
                   chars[n - 1].cp == ']')) {
    --n;
  }
  if (n == 0 || !is_ascii_digit(chars[n - 1].cp)) return std::nullopt;
  std::size_t run = n - 1;
  while (run > 0 && is_ascii_digit(chars[run - 1].cp)) --run;
  if (n - run > kMaxDiscDigits || run == 0) return std::nullopt;
  std::size_t before = run;
  while (before > 0 && is_white_space(chars[before - 1].cp)) --before;
  if (before == 0) return std::nullopt;

  const std::string_view head = s.substr(0, chars[before].start);
  for (std::string_view keyword : kDiscKeywords) {
    if (!head.ends_with(keyword)) continue;
    const std::size_t at = head.size() - keyword.size();
    if (at > 0 && (is_letter_byte(head[at - 1]) || is_digit_byte(head[at - 1]))) {
      return std::nullopt;
    }
    DiscReading reading;
    reading.disc = static_cast<std::uint32_t>(
        read_number(s.substr(chars[run].start, chars[n - 1].start + 1 - chars[run].start)));
    const std::string_view base = std::string_view(source).substr(0, lower.source_pos(at));
    reading.base = std::string(trim_end(base, " (,-[_"));
    return reading;
  }
  return std::nullopt;
}

std::string slash_path(std::string_view path) { return replace_backslashes(to_valid_utf8(path)); }

void stable_sort_by_name(std::vector<std::filesystem::path>& paths) {
  stable_sort_by_natural_key(paths, [](const std::filesystem::path& p) {
    // The last name of a path of this system, where only '/' separates
    // names: a folder "dup\one" sorts as "dup\one", not as "one".
    std::string_view native = p.native();
    while (native.size() > 1 && native.back() == '/') native.remove_suffix(1);
    // Sorted as read, so "Caf\xE9" and "Café" sit side by side.
    return natural_sort_key(readable_name(native.substr(native.rfind('/') + 1)));
  });
}

}  // namespace tavro::text
