/*
 * Tests the file timeline that gives each audio file a start on one clock for the whole book, and
 * map_progress, which moves a JSON place from one timeline to another through that absolute time.
 * normalize_timeline is run on tables of stored starts and durations, and book_timeline and
 * pc_book_timeline on the two kinds of book record. map_progress is given places as JSON text and
 * compared as written JSON, with "none" standing for no result.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.h"
#include "json/writer.h"
#include "library/timeline.h"

namespace tavro::library {
namespace {

// A bad fixture is reported but still yields a default Value, so the rest of the rows run.
json::Value parse(const std::string& text) {
  auto v = json::parse_value(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Maps a missing result to "none" so every case compares as a string.
std::string text_of(const std::optional<json::Value>& v) {
  return v ? json::write_json(*v) : "none";
}

// Stored starts are kept only when some file after the first has a start above 0; otherwise files
// are laid end to end from 0. Durations that are zero, negative or NaN add nothing, so -3, NaN, 4
// give starts 0, 0, 0, 4.
TEST(NormalizeTimeline, KeepsStoredStartsOrLaysFilesOutEndToEnd) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::vector<TimedFile> files;
    std::vector<double> starts;
  } rows[] = {
      {"stored starts kept", {{"a", 0, 600}, {"b", 600, 600}}, {0, 600}},
      {"all zero laid out", {{"a", 0, 600}, {"b", 0, 600}}, {0, 600}},
      {"zero duration adds nothing", {{"a", 0, 10}, {"b", 0, 0}, {"c", 0, 5}}, {0, 10, 10}},
      {"negative and NaN durations add nothing", {{"a", 0, -3}, {"b", 0, nan}, {"c", 0, 4}, {"d", 0, 1}},
       {0, 0, 0, 4}},
      {"one later start above 0 keeps all", {{"a", 0, 10}, {"b", 15, 10}, {"c", 0, 10}}, {0, 15, 0}},
      {"lone file stored at 5 starts at 0", {{"a", 5, 100}}, {0}},
      {"first start alone never decides", {{"a", 7, 10}, {"b", 0, 20}}, {0, 10}},
      {"stored first start kept with later ones", {{"a", 7, 10}, {"b", 20, 20}}, {7, 20}},
      {"negative later starts are not stored ones", {{"a", 0, 10}, {"b", -5, 20}}, {0, 10}},
      {"empty", {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FileTimeline t = normalize_timeline(row.files);
    ASSERT_EQ(t.size(), row.starts.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
      EXPECT_EQ(t[i].rel, row.files[i].rel);
      EXPECT_EQ(t[i].start, row.starts[i]) << "entry " << i;
    }
  }
}

// The book stores 0 for both starts, so it is laid out from the 600-second duration; the PC book's
// stored 300 is kept.
TEST(NormalizeTimeline, BookAndPcBookReadTheirFiles) {
  records::Book book;
  book.files = {{"/l/a.mp3", "a.mp3", 600, 1, 0}, {"/l/b.mp3", "b.mp3", 600, 1, 0}};
  EXPECT_EQ(book_timeline(book), (FileTimeline{{"a.mp3", 0}, {"b.mp3", 600}}));
  pcbooks::PcBook pc;
  pc.files = {{"1.m4b", 1, 300, 0}, {"2.m4b", 1, 300, 300}};
  EXPECT_EQ(pc_book_timeline(pc), (FileTimeline{{"1.m4b", 0}, {"2.m4b", 300}}));
}

// Adds t to rel's start in the source, then takes the last target entry starting at or below that
// time and subtracts its start, e.g. b.mp3 at 30 gives 630 in whole.m4b. t is rounded to 0.1 with
// halves away from zero. A negative, missing or non-number t counts as 0, and an unknown or
// differently cased rel gives none.
TEST(MapProgress, MovesThroughTheAbsoluteTime) {
  // At the 600 boundary, 599.9995 already lands at b.mp3 0.0, while 599.998 stays in a.mp3 and
  // rounds to 600.0.
  const FileTimeline two = {{"a.mp3", 0}, {"b.mp3", 600}};
  const FileTimeline whole = {{"whole.m4b", 0}};
  const FileTimeline three = {{"1.mp3", 0}, {"2.mp3", 100}, {"3.mp3", 200}};
  const FileTimeline unsorted = {{"x", 0}, {"y", 15}, {"z", 0}};
  // Starts above 0 only, so time 3 lands in p with t held at 0.
  const FileTimeline late = {{"p", 10}, {"q", 20}};
  const FileTimeline none_given;
  struct Row {
    const char* name;
    std::string place;
    const FileTimeline* from;
    const FileTimeline* to;
    std::string want;
  } rows[] = {
      {"second file onto one file", R"({"rel":"b.mp3","t":30})", &two, &whole, R"({"rel":"whole.m4b","t":630.0})"},
      {"one file back onto the second", R"({"rel":"whole.m4b","t":630})", &whole, &two,
       R"({"rel":"b.mp3","t":30.0})"},
      {"inside the boundary slack", R"({"rel":"whole.m4b","t":599.9995})", &whole, &two,
       R"({"rel":"b.mp3","t":0.0})"},
      {"just outside the slack", R"({"rel":"whole.m4b","t":599.998})", &whole, &two,
       R"({"rel":"a.mp3","t":600.0})"},
      {"rounds down to 0.1", R"({"rel":"a.mp3","t":12.34})", &two, &two, R"({"rel":"a.mp3","t":12.3})"},
      {"rounds up to 0.1", R"({"rel":"a.mp3","t":12.36})", &two, &two, R"({"rel":"a.mp3","t":12.4})"},
      {"half rounds away from zero", R"({"rel":"a.mp3","t":0.25})", &two, &two, R"({"rel":"a.mp3","t":0.3})"},
      {"negative t counts as 0", R"({"rel":"b.mp3","t":-40})", &two, &whole, R"({"rel":"whole.m4b","t":600.0})"},
      {"t not a number counts as 0", R"({"rel":"b.mp3","t":"9"})", &two, &whole,
       R"({"rel":"whole.m4b","t":600.0})"},
      {"missing t counts as 0", R"({"rel":"b.mp3"})", &two, &whole, R"({"rel":"whole.m4b","t":600.0})"},
      {"unknown file gives none", R"({"rel":"c.mp3","t":5})", &two, &whole, "none"},
      {"file names compare case-sensitively", R"({"rel":"B.mp3","t":5})", &two, &whole, "none"},
      {"empty rel counts from the book start", R"({"rel":"","t":42})", &two, &three, R"({"rel":"1.mp3","t":42.0})"},
      {"rel not a string counts as empty", R"({"rel":7,"t":642})", &two, &two, R"({"rel":"b.mp3","t":42.0})"},
      {"empty object", R"({})", &two, &two, R"({"rel":"a.mp3","t":0.0})"},
      {"marks removed, other members kept",
       R"({"at":5,"fin":false,"heard":12.5,"marks":[{"rel":"a.mp3","t":1}],"rel":"b.mp3","speed":1.5,"src":"","t":1})",
       &two, &whole, R"({"at":5,"fin":false,"heard":12.5,"rel":"whole.m4b","speed":1.5,"src":"","t":601.0})"},
      {"empty target gives none", R"({"rel":"a.mp3","t":1})", &two, nullptr, "none"},
      {"not an object passes through", R"([1,2])", &two, &whole, "[1,2]"},
      {"null passes through", "null", &two, &whole, "null"},
      {"text passes through", R"("x")", &two, &whole, R"("x")"},
      {"number passes through", "3", &two, &whole, "3"},
      {"not an object onto an empty target gives none", "3", &two, nullptr, "none"},
      {"last qualifying entry wins on unsorted starts", R"({"rel":"","t":20})", &two, &unsorted,
       R"({"rel":"z","t":20.0})"},
      {"before every start lands in the first file", R"({"rel":"","t":3})", &two, &late, R"({"rel":"p","t":0.0})"},
      {"empty source with empty rel", R"({"t":7})", &none_given, &three, R"({"rel":"1.mp3","t":7.0})"},
  };
  // A null target pointer means this empty timeline, which gives none even for non-object places
  // that otherwise pass through unchanged.
  const FileTimeline empty;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const FileTimeline& to = row.to ? *row.to : empty;
    EXPECT_EQ(text_of(map_progress(parse(row.place), *row.from, to)), row.want);
  }
}

// An infinite t stays non-finite and is written as null, while NaN counts as 0.
TEST(MapProgress, NonFiniteTimeIsWrittenAsNull) {
  const FileTimeline from = {{"a", 0}};
  const FileTimeline to = {{"b", 0}};
  json::Value::Object place;
  place["rel"] = json::Value("a");
  place["t"] = json::Value(std::numeric_limits<double>::infinity());
  EXPECT_EQ(text_of(map_progress(json::Value(place), from, to)), R"({"rel":"b","t":null})");
  place["t"] = json::Value(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(text_of(map_progress(json::Value(place), from, to)), R"({"rel":"b","t":0.0})");
}

// Both starts of zeros are laid out to 0 and 600, so both directions map as with the stored copy.
TEST(MapProgress, LaidOutCopyMovesLikeAStoredOne) {
  records::Book stored;
  stored.files = {{"/l/a.mp3", "a.mp3", 600, 1, 0}, {"/l/b.mp3", "b.mp3", 600, 1, 600}};
  records::Book zeros = stored;
  zeros.files[1].start = 0;
  pcbooks::PcBook pc;
  pc.files = {{"whole.m4b", 1, 1200, 0}};
  for (const records::Book* book : {&stored, &zeros}) {
    SCOPED_TRACE(book == &stored ? "stored" : "zeros");
    EXPECT_EQ(text_of(map_progress(parse(R"({"rel":"b.mp3","t":30})"), book_timeline(*book), pc_book_timeline(pc))),
              R"({"rel":"whole.m4b","t":630.0})");
    EXPECT_EQ(text_of(map_progress(parse(R"({"rel":"whole.m4b","t":630})"), pc_book_timeline(pc), book_timeline(*book))),
              R"({"rel":"b.mp3","t":30.0})");
  }
}

}  // namespace
}  // namespace tavro::library
