// The record form of file names: both directions over a table of names, the
// round trip over every short byte string, and no two names sharing a form.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/path_form.h"

namespace tavro {
namespace {

bool well_formed_utf8(const std::string& s);

TEST(PathForm, BothDirectionsOverATableOfNames) {
  struct Row {
    const char* name;
    std::string bytes, form;
  };
  const std::vector<Row> rows = {
      {"ascii stays", "/books/Ember Road/01.mp3", "/books/Ember Road/01.mp3"},
      {"valid UTF-8 stays", "/b/Café Crème/Châpitre.mp3", "/b/Café Crème/Châpitre.mp3"},
      {"four-byte character stays", "/b/\xF0\x9F\x8E\xA7", "/b/\xF0\x9F\x8E\xA7"},
      {"Latin-1 letters", "/b/Caf\xE9 Cr\xE8me", "/b/Caf\xEF\xBF\xBD" "E9 Cr\xEF\xBF\xBD" "E8me"},
      {"Windows-1252 quotes and euro", "\x93" "Ten\x94 \x80", "\xEF\xBF\xBD" "93Ten\xEF\xBF\xBD" "94 \xEF\xBF\xBD" "80"},
      {"lone continuation byte", "a\x80z", "a\xEF\xBF\xBD" "80z"},
      {"overlong slash", "a\xC0\xAF" "b", "a\xEF\xBF\xBD" "C0\xEF\xBF\xBD" "AFb"},
      {"encoded surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD" "ED\xEF\xBF\xBD" "A0\xEF\xBF\xBD" "80"},
      {"cut-off sequence at the end", "x\xE2\x82", "x\xEF\xBF\xBD" "E2\xEF\xBF\xBD" "82"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD" "F4\xEF\xBF\xBD" "90\xEF\xBF\xBD" "80\xEF\xBF\xBD" "80"},
      {"bytes FE and FF", "\xFE\xFF", "\xEF\xBF\xBD" "FE\xEF\xBF\xBD" "FF"},
      // A valid name that looks like the form: its U+FFFD is escaped, so it
      // cannot meet Latin-1 "Caf\xE9".
      {"valid name shaped like the form", "Caf\xEF\xBF\xBD" "E9",
       "Caf\xEF\xBF\xBD" "EF\xEF\xBF\xBD" "BF\xEF\xBF\xBD" "BDE9"},
      {"lone U+FFFD", "\xEF\xBF\xBD", "\xEF\xBF\xBD" "EF\xEF\xBF\xBD" "BF\xEF\xBF\xBD" "BD"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(path_form(row.bytes), row.form);
    EXPECT_EQ(path_bytes(row.form), row.bytes);
    EXPECT_EQ(native_path(row.form).native(), row.bytes);
    EXPECT_TRUE(well_formed_utf8(row.form));
  }
}

// Text the form never holds is read as it stands: a page or an older record
// may hand over anything.
TEST(PathForm, TextThatNoFormHoldsIsTakenAsItIs) {
  const std::vector<std::string> texts = {
      "a\xEF\xBF\xBD",          // U+FFFD at the end
      "a\xEF\xBF\xBD" "E",      // one digit
      "a\xEF\xBF\xBD" "e9",     // lower-case digits are never written
      "a\xEF\xBF\xBD" "G0",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(path_bytes(text), text);
  }
}

// Escapes that path_form never writes are not decoded: an ASCII byte
// (NUL, '/', any other) is a character of its own, and a valid character is
// never spelt as escaped bytes. Decoding them would let a NUL cut a path
// short in the system calls, or give an existing name a second form.
TEST(PathForm, EscapesThatNoFormWritesAreTakenAsTheyAre) {
  const std::string mark = "\xEF\xBF\xBD";
  const std::vector<std::string> texts = {
      "/lib" + mark + "00junk",                 // a NUL
      "/lib" + mark + "2FB1",                    // '/'
      "/lib/" + mark + "41",                     // 'A'
      "Caf" + mark + "C3" + mark + "A9",         // "é" spelt as two escapes
      "Caf" + mark + "E9" + mark + "00",         // a valid escape beside one that is not
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(path_bytes(text), text);
    EXPECT_EQ(path_bytes(text).find('\0'), std::string::npos);
  }
  // The escapes that path_form writes still decode.
  EXPECT_EQ(path_bytes("Caf" + mark + "E9"), "Caf\xE9");
  EXPECT_EQ(path_bytes(mark + "EF" + mark + "BF" + mark + "BD"), mark);
}

// Every string of up to three bytes drawn from an alphabet that holds the
// pieces of the form itself: the round trip holds and no two strings share a
// form.
TEST(PathForm, RoundTripAndNoCollisionOverEveryShortString) {
  const std::string alphabet = {'E', '9', 'a', '/', '\x80', '\xBD', '\xBF', '\xC3', '\xA9', '\xE9', '\xEF', '\xFF'};
  std::vector<std::string> names = {""};
  for (int length = 1; length <= 3; ++length) {
    const std::size_t before = names.size();
    for (std::size_t i = 0; i < before; ++i) {
      if (names[i].size() != static_cast<std::size_t>(length - 1)) continue;
      for (const char c : alphabet) names.push_back(names[i] + c);
    }
  }
  std::set<std::string> forms;
  for (const std::string& name : names) {
    const std::string form = path_form(name);
    ASSERT_EQ(path_bytes(form), name);
    ASSERT_TRUE(well_formed_utf8(form));
    ASSERT_TRUE(forms.insert(form).second) << "two names share the form of " << name;
  }
}

// A path's form is the form of its names with '/' between, so a path lies
// under a folder exactly when its form lies under the folder's form.
TEST(PathForm, APathIsTheFormOfItsNames) {
  const std::vector<std::string> names = {"Caf\xE9", "Caf\xEF\xBF\xBD" "E9", "x\xE2\x82", "plain"};
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      EXPECT_EQ(path_form(a + "/" + b), path_form(a) + "/" + path_form(b));
    }
  }
}

// A checker apart from the one under test: Unicode's well-formed byte
// sequences (Table 3-7).
bool well_formed_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0; };
    const unsigned char c = b(i);
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c < 0x80) len = 1;
    else if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    else return false;
    if (len > 1 && (b(i + 1) < lo || b(i + 1) > hi)) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((b(i + k) & 0xC0) != 0x80) return false;
    }
    if (i + len > s.size()) return false;
    i += len;
  }
  return true;
}

}  // namespace
}  // namespace tavro
