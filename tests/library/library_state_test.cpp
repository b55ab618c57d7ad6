/*
 * Tests load_library_state and the store functions against real files in a temporary data folder.
 * Loading reads settings.json, library.json, known.json and progress.json. A file that is missing
 * or refused leaves its part empty, and only refused settings and progress are kept aside as .bad
 * copies. Each save writes its file from the locked state in the form the record writers produce,
 * and leaves no .tmp file behind. write_scan_state is pinned to eight members in a fixed order.
 */
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/temp_folder.h"
#include "library/library_state.h"

namespace tavro::library {
namespace {

namespace fs = std::filesystem;

// dir_ is declared after folder_, so the folder exists when dir_ is initialised from it.
class LibraryStateTest : public ::testing::Test {
 protected:
  void put(const std::string& name, const std::string& text) { fixtures::write_file(dir_ / name, text); }
  std::optional<std::string> get(const std::string& name) { return fixtures::read_text(dir_ / name); }
  fixtures::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(LibraryStateTest, ScanStateWritesEightMembersInOrder) {
  ScanState s;
  json::Writer w;
  write_scan_state(w, s);
  EXPECT_EQ(w.text(), R"({"running":false,"done":0,"total":0,"file":"","rev":0,"imported":0,"books":0,"error":""})");
  // The aggregate follows the written order: running, done, total, file, rev, imported, books,
  // error. The quotes in file must come out escaped.
  s = {true, 10, 20, "01 \"x\".mp3", 3, 1, 42, "Not found right now: /a"};
  json::Writer w2;
  write_scan_state(w2, s);
  EXPECT_EQ(w2.text(), R"({"running":true,"done":10,"total":20,"file":"01 \"x\".mp3","rev":3,)"
                       R"("imported":1,"books":42,"error":"Not found right now: /a"})");
}

struct LoadRow {
  const char* name;
  const char* settings;
  const char* library;
  const char* known;
  const char* progress;
  std::size_t roots, books, known_entries, places;
};

TEST_F(LibraryStateTest, LoadsTheFourFilesAndDropsRefusedOnes) {
  // Each refused file is valid JSON of the wrong shape, such as an array where an object belongs.
  // Refusal therefore depends on shape, not only on syntax.
  const LoadRow rows[] = {
      {"all missing", nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0},
      {"all good", R"({"roots":["/a"],"sabp_done":[]})",
       R"([["i","T","","","","/a",[],[],0,"","",0,[]]])", R"({"/a/1.mp3":{"v":2}})", R"({"i":{"t":1}})", 1, 1, 1, 1},
      {"each refused", "[1]", "[{}]", "{\"a\":5}", "[]", 0, 0, 0, 0},
  };
  for (const LoadRow& row : rows) {
    SCOPED_TRACE(row.name);
    // Files of the previous row, .bad copies included, are removed, so each row starts from an
    // empty folder; the checks after the loop see the last row's copies.
    for (const char* f : {"settings.json", "library.json", "known.json", "progress.json",
                          "settings.json.bad", "progress.json.bad"}) {
      fs::remove(dir_ / f);
    }
    if (row.settings) put("settings.json", row.settings);
    if (row.library) put("library.json", row.library);
    if (row.known) put("known.json", row.known);
    if (row.progress) put("progress.json", row.progress);
    auto state = load_library_state(dir_);
    auto locked = state->lock();
    EXPECT_EQ(state->data_folder(), dir_);
    EXPECT_EQ(locked->settings.roots.size(), row.roots);
    EXPECT_EQ(locked->books.size(), row.books);
    EXPECT_EQ(locked->known.size(), row.known_entries);
    EXPECT_EQ(locked->progress.size(), row.places);
    // Loading never restores a scan: ScanState is at its defaults.
    EXPECT_EQ(locked->scan, ScanState{});
  }
  // The refused settings and progress were kept aside; the others need no copy,
  // since the next rescan rebuilds them.
  EXPECT_EQ(get("settings.json.bad"), "[1]");
  EXPECT_EQ(get("progress.json.bad"), "[]");
  EXPECT_FALSE(fs::exists(dir_ / "library.json.bad"));
}

TEST_F(LibraryStateTest, SavesWriteEachFileFromTheState) {
  auto state = load_library_state(dir_);
  auto locked = state->lock();
  locked->settings.roots = {"/a"};
  // One root, one place, one empty book and one known entry give each file some content.
  locked->progress["b"] = json::Value(json::Value::Object{{"t", json::Value(2.5)}});
  locked->books.push_back(records::Book{});
  locked->known["/a/1.mp3"] = records::Known{};
  EXPECT_TRUE(store_settings(locked));
  EXPECT_TRUE(store_progress(locked));
  EXPECT_TRUE(store_library(locked));
  EXPECT_TRUE(store_known(locked));
  EXPECT_EQ(get("settings.json"), R"({"roots":["/a"],"sabp_done":[]})");
  EXPECT_EQ(get("progress.json"), R"({"b":{"t":2.5}})");
  // library.json and known.json are compared with their record writers' output rather than literal
  // text.
  EXPECT_EQ(get("library.json"), records::write_books(locked->books));
  EXPECT_EQ(get("known.json"), records::write_known(locked->known));
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

}  // namespace
}  // namespace tavro::library
