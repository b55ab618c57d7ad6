// Saved places through the real dispatcher: storing, replacing, removing,
// the key order of progress.json and of the stored values, and import_again.

#include <gtest/gtest.h>

#include "app/progress_commands.h"
#include "library_fixture.h"
#include "json/writer.h"
#include "base/file_bytes.h"

namespace tavro::app {
namespace {

using testing::LibraryFixture;
namespace fs = std::filesystem;

std::string progress_file(const LibraryFixture& f) {
  return tavro::read_file_bytes(f.data() / "progress.json").value_or("<none>");
}

// The steps share one fixture, so each file_after is the whole map after every earlier step. The
// same text is expected from progress_all, which ties the in-memory map to the bytes on disk.
TEST(ProgressSet, StoreReplaceRemoveInOrder) {
  struct Step {
    const char* name;
    const char* args;
    const char* file_after;  // progress.json and the progress_all reply
  };
  // Keys sort by byte: "/m/b" before "PC:x" before "a" before "pc:42". Inside a place, "at" <
  // "rel" < "speed" < "t". The replace step drops rel, at and speed entirely, and keeps 7.0 as a
  // float and 7 as an integer.
  const Step steps[] = {
      {"first place; members come back in key order",
       R"({"id":"/m/b","p":{"t":12.5,"rel":"01.mp3","at":1700000000000,"speed":1.0}})",
       R"({"/m/b":{"at":1700000000000,"rel":"01.mp3","speed":1.0,"t":12.5}})"},
      {"ids in byte order: upper case before lower, \"PC:\" is a library id",
       R"({"id":"PC:x","p":{"t":7}})",
       R"({"/m/b":{"at":1700000000000,"rel":"01.mp3","speed":1.0,"t":12.5},"PC:x":{"t":7}})"},
      {"a downloaded book's place is stored like any other", R"({"id":"pc:42","p":{"t":1}})",
       R"({"/m/b":{"at":1700000000000,"rel":"01.mp3","speed":1.0,"t":12.5},"PC:x":{"t":7},"pc:42":{"t":1}})"},
      {"replaced whole; integer and float kinds kept", R"({"id":"/m/b","p":{"t":7.0,"n":7}})",
       R"({"/m/b":{"n":7,"t":7.0},"PC:x":{"t":7},"pc:42":{"t":1}})"},
      {"any JSON value is kept as it is", R"({"id":"a","p":[1,"x",false]})",
       R"({"/m/b":{"n":7,"t":7.0},"PC:x":{"t":7},"a":[1,"x",false],"pc:42":{"t":1}})"},
      {"null removes", R"({"id":"/m/b","p":null})", R"({"PC:x":{"t":7},"a":[1,"x",false],"pc:42":{"t":1}})"},
      {"null for a pc: id removes", R"({"id":"pc:42","p":null})", R"({"PC:x":{"t":7},"a":[1,"x",false]})"},
  };
  LibraryFixture f;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // A successful progress_set always replies "null", for a removal as much as for a store.
    auto r = f.call("progress_set", step.args);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.text, "null");
    EXPECT_EQ(progress_file(f), step.file_after);
    EXPECT_EQ(f.call("progress_all").text, step.file_after);
  }
}

// Whatever place the command takes, the next start reads back: the deepest
// value the arguments may hold, and places adding up to more than any file
// of the PC client may hold.
TEST(ProgressSet, EveryPlaceTakenReadsBackAtTheNextStart) {
  LibraryFixture f;
  // nested(3) gives "[[[]]]": levels of empty arrays, one inside the next.
  const auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  // The deepest value accepted must also be one the start-up reader can load back. One level more
  // must be refused here, so that nothing is stored that a restart could not read.
  const int deepest = json::Reader::kMaxDepth - 1;  // the arguments' object is one level
  EXPECT_TRUE(f.call("progress_set", R"({"id":"deep","p":)" + nested(deepest) + "}").ok);
  EXPECT_FALSE(f.call("progress_set", R"({"id":"deeper","p":)" + nested(deepest + 1) + "}").ok);
  // Each mark is 22 << 20 = 23,068,672 bytes. Three of them push the file past the 64 << 20 =
  // 67,108,864 bytes asserted below.
  const std::string mark(std::size_t{22} << 20, 'm');
  for (int i = 0; i < 3; ++i) {
    const std::string args = R"({"id":"b)" + std::to_string(i) + R"(","p":{"marks":[{"note":")" + mark + R"("}]}})";
    ASSERT_TRUE(f.call("progress_set", args).ok) << i;
  }
  ASSERT_GT(fs::file_size(f.data() / "progress.json"), std::uintmax_t{64} << 20);
  // The copy is taken before reloading, so the comparison is between the live map and a fresh read
  // of the data folder.
  const records::ProgressMap before = f.state().lock()->progress;
  const std::shared_ptr<library::LibraryState> restarted = library::load_library_state(f.data());
  EXPECT_EQ(restarted->lock()->progress, before);
  // There are four entries: "deep" plus b0, b1 and b2. The refused "deeper" call left nothing
  // behind.
  EXPECT_EQ(before.size(), 4u);
}

TEST(ProgressSet, NullWithoutEntryStillWritesTheFile) {
  LibraryFixture f;
  EXPECT_FALSE(fs::exists(f.data() / "progress.json"));
  // Removing an id that was never stored still creates the file, holding "{}".
  EXPECT_EQ(f.call("progress_set", R"({"id":"nothing","p":null})").text, "null");
  EXPECT_EQ(progress_file(f), "{}");
}

TEST(ProgressSet, ArgumentsAreChecked) {
  struct Row {
    const char* name;
    const char* args;
    std::string error;
  };
  const Row rows[] = {
      {"p missing", R"({"id":"a"})", "invalid argument `p` of command `progress_set`: the key is missing"},
      {"id not text", R"({"id":1,"p":null})",
       "invalid argument `id` of command `progress_set`: found integer 1, expected a string"},
  };
  // Each row gets a fresh fixture, so a refused call can be checked to have left no progress.json.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LibraryFixture f;
    auto r = f.call("progress_set", row.args);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, row.error);
    EXPECT_FALSE(fs::exists(f.data() / "progress.json"));
  }
}

// Writing the reloaded map with write_progress must reproduce the file byte for byte. A round trip
// through the loader may change neither key order nor number kinds.
TEST(ProgressSet, ReadBackAfterRestart) {
  LibraryFixture f;
  f.call("progress_set", R"({"id":"/m/b","p":{"rel":"a.mp3","t":3.25,"marks":[{"t":1,"n":"x"}]}})");
  auto again = library::load_library_state(f.data());
  EXPECT_EQ(records::write_progress(again->lock()->progress), progress_file(f));
}

// The book has two files. The second one's last field is 100, and the PC twin is one 200-long
// file. A place of 30.04 into b.mp3 therefore lands at 130.04 in whole.m4b, expected here as
// 130.0. The speed is kept and the marks are dropped.
TEST(ProgressSet, PlaceMovedOntoThePcTwin) {
  records::Book book;
  book.id = "/m/b";
  book.files = {{"/m/b/a.mp3", "a.mp3", 100, 0, 0}, {"/m/b/b.mp3", "b.mp3", 100, 0, 100}};
  pcbooks::PcBook pc;
  pc.id = "p1";
  pc.files = {{"whole.m4b", 0, 200, 0}};
  std::vector<records::Book> books{book};
  std::vector<pcbooks::PcBook> pcs{pc};
  // The lambda dereferences the parse result unchecked, so every place text in the rows is valid
  // JSON.
  auto parse = [](const char* text) { return *json::parse_value(text); };
  struct Row {
    const char* name;
    twins::TwinsMap twins;
    const char* id;
    const char* place;
    std::optional<std::pair<std::string, std::string>> expected;  // twin id, moved place
  };
  const Row rows[] = {
      {"twin on the PC", {{"/m/b", "p1"}}, "/m/b", R"({"rel":"b.mp3","t":30.04,"speed":1.5,"marks":[{"t":1}]})",
       std::make_pair("p1", R"({"rel":"whole.m4b","speed":1.5,"t":130.0})")},
      {"no twin", {{"/m/x", "p1"}}, "/m/b", R"({"rel":"b.mp3","t":3})", std::nullopt},
      {"twin missing from the PC list", {{"/m/b", "p9"}}, "/m/b", R"({"rel":"b.mp3","t":3})", std::nullopt},
      {"book missing from the library", {{"/m/c", "p1"}}, "/m/c", R"({"rel":"b.mp3","t":3})", std::nullopt},
      {"place names a file the book lacks", {{"/m/b", "p1"}}, "/m/b", R"({"rel":"z.mp3","t":3})", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A missing twin entry, a twin id absent from the PC list, a book absent from the library, or
    // a rel the book has no file for all give nullopt.
    auto moved = place_for_twin(books, pcs, row.twins, row.id, parse(row.place));
    ASSERT_EQ(moved.has_value(), row.expected.has_value());
    if (moved) {
      EXPECT_EQ(moved->first, row.expected->first);
      EXPECT_EQ(json::write_json(moved->second), row.expected->second);
    }
  }
}

TEST(ImportAgain, NothingToImportRepliesZeroAndWritesNothing) {
  LibraryFixture f;
  {
    auto locked = f.state().lock();
    records::Book b;
    b.id = "/m/b";
    b.files.push_back({"/m/b/1.mp3", "1.mp3", 10, 0, 0});
    // The sabp path names a file that is never created, so there is nothing to import.
    b.sabp = {f.path("missing.sabp.dat").string()};
    locked->books = {b};
  }
  // With nothing imported, the reply is the count "0", and neither progress.json nor settings.json
  // is created.
  auto r = f.call("import_again");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "0");
  EXPECT_FALSE(fs::exists(f.data() / "progress.json"));
  EXPECT_FALSE(fs::exists(f.data() / "settings.json"));
}

}  // namespace
}  // namespace tavro::app
