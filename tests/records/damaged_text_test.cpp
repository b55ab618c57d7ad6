#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "records/book.h"
#include "records/known.h"
#include "records/progress.h"
#include "records/settings.h"

namespace tavro::records {
namespace {

std::string sample_library() {
  Book b;
  b.id = "/m/Author - Title|cd";
  b.title = "T\xc3\xadtle \"q\"\n";
  b.dir = "/m/Author - Title";
  b.files = {{"/m/a/01.mp3", "01.mp3", 1800.5, 1234, 0.0}, {"/m/a/02.mp3", "02.mp3", 2.5e-7, 99, 1800.5}};
  b.chapters = {{0.0, "One", 0, false}, {1800.5, "Two", 1, true}};
  b.dur = 1800.5000002;
  b.hidden_copies = 2;
  b.sabp = {"/m/a/position.sabp.dat"};
  return write_books({b, Book{}});
}

// Every cut of a valid text is refused, and every single-byte change either
// is refused or reads into records that write back to text that reads the
// same; nothing may crash or read out of bounds.
TEST(DamagedText, TruncationsAndByteChanges) {
  const std::string known = write_known({{"/m/a/01.mp3", Known{1, 2, 3.5, "t", "a", "r", 4, {{0.5, "c"}}, true, "s", "1", 2}}});
  const std::string settings = write_settings({{"/m"}, {"x"}});
  const std::string progress = R"({"a":{"at":1,"marks":[{"t":1.5}],"rel":"01.mp3","t":2}})";
  struct Format {
    const char* name;
    std::string text;
    bool (*reads)(const std::string&);
  };
  const Format formats[] = {
      {"library", sample_library(), [](const std::string& t) {
         auto r = parse_books(t);
         if (!r) return false;
         auto again = parse_books(write_books(*r));
         EXPECT_TRUE(again.ok() && *again == *r) << t;
         return true;
       }},
      {"known", known, [](const std::string& t) {
         auto r = parse_known(t);
         if (!r) return false;
         auto again = parse_known(write_known(*r));
         EXPECT_TRUE(again.ok() && *again == *r) << t;
         return true;
       }},
      {"settings", settings, [](const std::string& t) { return parse_settings(t).ok(); }},
      {"progress", progress, [](const std::string& t) {
         auto r = parse_progress(t);
         if (!r) return false;
         EXPECT_EQ(write_progress(*parse_progress(write_progress(*r))), write_progress(*r));
         return true;
       }},
  };
  const char replacements[] = {'\0', '"', '\\', '[', ']', '{', '}', ',', ':', '0', '-', 'e', '.', 'n', ' ', '\xff'};
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(f.reads(f.text));
    for (std::size_t cut = 0; cut < f.text.size(); ++cut) {
      EXPECT_FALSE(f.reads(f.text.substr(0, cut))) << "cut at " << cut;
    }
    for (std::size_t i = 0; i < f.text.size(); ++i) {
      for (char c : replacements) {
        std::string changed = f.text;
        changed[i] = c;
        f.reads(changed);
      }
    }
  }
}

}  // namespace
}  // namespace tavro::records
