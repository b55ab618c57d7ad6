/*
 * Checks how a folder name splits into a title and an author, along with the helpers that split
 * relies on. These are the test for a name that reads as an author, the dropping of noise words
 * and the test for a generic track title. Each test runs a table of inputs through one call and
 * compares the result, with SCOPED_TRACE naming the failing row.
 */
#include "text/folder_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavro::text {
namespace {

TEST(FolderTitle, ReadsTitleAndAuthor) {
  struct Row {
    const char* name;
    std::string in, title, author;
  };
  // An author comes from a ' - ' split, left side tried first, or from the text after the last '
  // by ', and only when looks_like_author accepts it. A leading track number, plain or bracketed
  // and optionally followed by one letter, is removed, but a number with nothing after it, as in
  // '1984', stays.
  const std::vector<Row> rows = {
      {"author first", "Mara Quillon - The Glass Orchard", "The Glass Orchard", "Mara Quillon"},
      {"author last", "The Glass Orchard - Mara Quillon", "The Glass Orchard", "Mara Quillon"},
      {"by with initials", "The Tallow Road by T.J. Venn", "The Tallow Road", "T.J. Venn"},
      {"by a single word is no author", "The Tallow Road by Venn", "The Tallow Road by Venn", ""},
      {"last by wins", "A Tale by the Sea by Ilse Marrow", "A Tale by the Sea", "Ilse Marrow"},
      {"by in any case", "The Tallow Road BY T.J. Venn", "The Tallow Road", "T.J. Venn"},
      {"capitals are no name", "THE GLASS ORCHARD BY MARA QUILLON",
       "THE GLASS ORCHARD BY MARA QUILLON", ""},
      {"comma parts must be names", "Quillon, Mara - The Glass Orchard",
       "Quillon, Mara - The Glass Orchard", ""},
      {"several authors", "Mara Quillon, Tobias Venn - Salt and Ember", "Salt and Ember",
       "Mara Quillon, Tobias Venn"},
      {"middle pieces stay in the title", "Mara Quillon - Salt - Ember", "Salt - Ember",
       "Mara Quillon"},
      {"left author tried first", "Mara Quillon - Tobias Venn", "Tobias Venn", "Mara Quillon"},
      {"track number", "01 - Chapter One", "Chapter One", ""},
      {"bracketed track number", "[07] Prologue", "Prologue", ""},
      {"a year is no track number", "1984", "1984", ""},
      {"digits glued to the title stay", "01Title", "01Title", ""},
      {"track letter", "01a Title", "Title", ""},
      {"only separators after the number", "01 - ", "01", ""},
      {"noise words and braces", "Salt and Ember {2019} (Unabridged) 64k", "Salt and Ember", ""},
      {"dotted number dropped", "Title 01.02.03", "Title", ""},
      {"date kept", "Title 2001.05.12", "Title 2001.05.12", ""},
      {"braces and underscores", "{Series} Title_Name", "Title Name", ""},
      {"unclosed brace drops the rest", "Title {unclosed", "Title", ""},
      {"nested braces", "A {b {c} d} E", "A E", ""},
      {"stray closing brace", "A } B", "A B", ""},
      {"trimmed of commas and hyphens", "- Title, -", "Title", ""},
      {"empty", "", "", ""},
      {"only noise", "MP3s 128K (Unabridged)", "", ""},
      {"by cut where it was written", "Tİtle by Mara Quillon", "Tİtle", "Mara Quillon"},
      {"by cut after shrinking characters", "\u212A\u212A\u212A by Mara Quillon",
       "\u212A\u212A\u212A", "Mara Quillon"},
      {"ill-formed bytes repaired", "Ti\xFFtle - Mara Quillon", "Ti\uFFFDtle", "Mara Quillon"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Ill-formed bytes become U+FFFD before splitting. A cut found in a case-mapped copy lands at
    // the matching place in the original, as the İ and Kelvin-sign rows check.
    const TitleReading got = parse_folder_title(r.in);
    EXPECT_EQ(got.title, r.title);
    EXPECT_EQ(got.author, r.author);
  }
}

TEST(FolderTitle, LooksLikeAuthor) {
  struct Row {
    std::string in;
    bool name;
  };
  // A name needs two to four words split on any Unicode white space. Each word starts with a
  // capital, and none is all capitals unless it is one letter or dotted initials. Words may not
  // hold digits or '&', and words such as The or Books are refused.
  const std::vector<Row> rows = {
      {"Mara Quillon", true},
      {"T.J. Venn", true},
      {"T Venn", true},
      {"É Venn", false},  // one capital, but two bytes: read as all capitals
      {"Mara O'Neil", true},
      {"Mara Quillon-Venn", true},
      {"Élodie Durand", true},
      {"Anne Marie de Vries", false},  // "de" starts small
      {"Anne Marie Van Vries", true},
      {"Quillon", false},
      {"Ilse Anne Marie Van Vries", false},
      {"TJ Venn", false},
      {"The Quillon", false},
      {"Mara Quillon3", false},
      {"mara Quillon", false},
      {"Mara & Quillon", false},
      {"Mara Books", false},
      {"Mara\u3000Quillon", true},  // any Unicode white space splits
      {"", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(looks_like_author(r.in), r.name);
  }
}

TEST(FolderTitle, DropNoiseWords) {
  const std::vector<std::string_view> words = {
      "Salt", "MP3s", "(mp3)", "Unabridged", "(UNABRIDGED)", "64k", "128K", "k", "64kb",
      "01.02.03", "1.2.3", "2001.05.12", "1.2", "1..2", "Ember", "1.2.3.4"};
  // Dropped are MP3s and Unabridged in any case or in parentheses, digits-plus-k bitrates, and
  // three short dotted numbers. A four-digit first piece, two pieces or four pieces keep the word,
  // and kept words stay in order.
  const std::vector<std::string_view> kept = {"Salt", "k", "64kb", "2001.05.12", "1.2",
                                              "1..2", "Ember", "1.2.3.4"};
  EXPECT_EQ(drop_noise_words(words), kept);
}

TEST(FolderTitle, GenericTitles) {
  struct Row {
    std::string in;
    bool generic;
  };
  // A title is generic when it is empty, only digits and blanks, or starts with 'track' in any
  // case. A trailing '.', a tab or a non-ASCII digit such as ٣ makes it specific.
  const std::vector<Row> rows = {
      {"", true},           {"Track 01", true}, {"TRACK", true},      {"Trac", false},
      {"07", true},         {" 0 7 ", true},    {"   ", true},        {"Tracks of Time", true},
      {"Prologue", false},  {"٣", false},       {"01.", false},       {"Chapter 1", false},
      {"07\t", false},  // only the blank counts, not other white space
      // Text beyond ASCII is lower-cased in full first: a Kelvin sign is a k.
      {"TRAC\u212A 2", true}, {"Tr\u00E1ck", false}, {"07 \u00E9", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(is_generic_title(r.in), r.generic);
  }
}

}  // namespace
}  // namespace tavro::text
