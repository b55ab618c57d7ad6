#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "records/progress.h"
#include "records/refused_file.h"
#include "fixtures/temp_folder.h"
#include "records/settings.h"

namespace tavro::records {
namespace {

using fixtures::TempFolder;
using fixtures::read_text;
using fixtures::write_file;

using Texts = std::vector<std::string>;

struct SettingsRow {
  const char* name;
  std::string text;     // written as settings.json; "<none>" leaves it out
  Settings want;
  bool kept_aside;      // a refused file is copied to settings.json.bad
};

TEST(Settings, ReadFromTheDataFolder) {
  const SettingsRow rows[] = {
      {"no file", "<none>", {}, false},
      {"object form", R"({"roots":["/a","/b"],"sabp_done":["x"]})", {{"/a", "/b"}, {"x"}}, false},
      {"only roots", R"({"roots":["/a"]})", {{"/a"}, {}}, false},
      {"third member of another name", R"({"zz":{"q":[1]},"roots":["/a"],"sabp_done":["x"]})", {{"/a"}, {"x"}}, false},
      {"array form", R"([["/a"],["x","y"]])", {{"/a"}, {"x", "y"}}, false},
      {"array of one", R"([["/a"]])", {{"/a"}, {}}, false},
      {"white space around", " \n{}\t", {}, false},
      {"roots twice", R"({"roots":["/a"],"roots":["/a"]})", {}, true},
      {"trailing comma", R"({"roots":["/a"],})", {}, true},
      {"second value after the object", R"({"roots":["/a"]} {})", {}, true},
      {"third element", R"([[],[],[]])", {}, true},
      {"element not a string", R"({"roots":["/a",1]})", {}, true},
      {"byte-order mark", "\xef\xbb\xbf{}", {}, true},
      {"empty file", "", {}, true},
      {"a string", R"("x")", {}, true},
  };
  for (const SettingsRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    if (row.text != "<none>") write_file(dir / "settings.json", row.text);
    EXPECT_EQ(load_settings(dir.path()), row.want);
    std::filesystem::path bad = dir / "settings.json.bad";
    EXPECT_EQ(std::filesystem::exists(bad), row.kept_aside);
    if (row.kept_aside) {
      EXPECT_EQ(read_text(bad), row.text);
    }
    // The original stays until a save replaces it.
    if (row.text != "<none>") {
      EXPECT_EQ(read_text(dir / "settings.json"), row.text);
    }
  }
}

TEST(Settings, SaveThenReadBack) {
  TempFolder dir;
  Settings s{{"/m/Audio books", "C:\\x \"q\""}, {"id|a"}};
  EXPECT_TRUE(store_settings(dir.path(), s));
  EXPECT_EQ(read_text(dir / "settings.json"), R"({"roots":["/m/Audio books","C:\\x \"q\""],"sabp_done":["id|a"]})");
  EXPECT_EQ(load_settings(dir.path()), s);
  EXPECT_EQ(write_settings({}), R"({"roots":[],"sabp_done":[]})");
}

struct ProgressRow {
  const char* name;
  std::string text;
  std::string written;  // write_progress of what was read
  bool kept_aside;
};

TEST(Progress, ReadFromTheDataFolder) {
  const ProgressRow rows[] = {
      {"no file", "<none>", "{}", false},
      {"members come back in byte order", R"({"b/x":{"t":1.5,"rel":"01.mp3","at":1700000000000},"a":{"fin":true}})",
       R"({"a":{"fin":true},"b/x":{"at":1700000000000,"rel":"01.mp3","t":1.5}})", false},
      {"same id twice keeps the later", R"({"a":{"t":1},"a":{"t":2}})", R"({"a":{"t":2}})", false},
      {"values of any kind kept as they are", R"({"a":7,"b":7.0,"c":null,"d":[-1,"x"]})",
       R"({"a":7,"b":7.0,"c":null,"d":[-1,"x"]})", false},
      {"repeated key inside a value", R"({"a":{"t":1,"t":2}})", R"({"a":{"t":2}})", false},
      {"marks keep their order", R"({"a":{"marks":[{"t":9,"note":"n"},{"t":1}]}})",
       R"({"a":{"marks":[{"note":"n","t":9},{"t":1}]}})", false},
      {"an array instead of an object", "[]", "{}", true},
      {"broken", R"({"a":)", "{}", true},
      {"byte-order mark", "\xef\xbb\xbf{}", "{}", true},
      {"text after the object", "{}x", "{}", true},
  };
  for (const ProgressRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    if (row.text != "<none>") write_file(dir / "progress.json", row.text);
    ProgressMap map = load_progress(dir.path());
    EXPECT_EQ(write_progress(map), row.written);
    std::filesystem::path bad = dir / "progress.json.bad";
    EXPECT_EQ(std::filesystem::exists(bad), row.kept_aside);
    if (row.kept_aside) {
      EXPECT_EQ(read_text(bad), row.text);
      // The next save rewrites the file as an object; the copy keeps the old text.
      EXPECT_TRUE(store_progress(dir.path(), map));
      EXPECT_EQ(read_text(dir / "progress.json"), "{}");
      EXPECT_EQ(read_text(bad), row.text);
    }
  }
}

// progress.json has a read cap: a larger file is not read (start-up cannot
// be made to allocate without bound) but moved aside whole to
// progress.json.bad, since it may hold the person's places; and no store
// writes a file that the cap would refuse at the next start.
TEST(Progress, AFileOverTheCapIsMovedAsideUnreadAndNeverWritten) {
  TempFolder dir;
  const std::string text = R"({"a":{"at":1},"b":{"at":2}})";
  write_file(dir / "progress.json", text);
  EXPECT_EQ(write_progress(load_progress(dir.path(), text.size())), text) << "at the cap it reads";
  EXPECT_EQ(write_progress(load_progress(dir.path(), text.size() - 1)), "{}");
  EXPECT_FALSE(std::filesystem::exists(dir / "progress.json"));
  EXPECT_EQ(read_text(dir / "progress.json.bad"), text);
  ProgressMap map = parse_progress(text).value();
  EXPECT_FALSE(store_progress(dir.path(), map, text.size() - 1).ok());
  EXPECT_FALSE(std::filesystem::exists(dir / "progress.json"));
  EXPECT_TRUE(store_progress(dir.path(), map, text.size()).ok());
  EXPECT_EQ(read_text(dir / "progress.json"), text);
  EXPECT_EQ(kProgressFileCap, std::size_t{256} << 20);
}

TEST(RefusedFile, AKeptCopyIsNeverOverwritten) {
  struct Row {
    const char* name;
    std::function<void(const std::filesystem::path& folder)> read;
    std::string file;
  };
  const Row rows[] = {
      {"settings", [](const std::filesystem::path& d) { load_settings(d); }, "settings.json"},
      {"progress", [](const std::filesystem::path& d) { load_progress(d); }, "progress.json"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    const std::filesystem::path file = dir / row.file;
    // Damaged at one start, the person's older copy kept; damaged otherwise
    // at the next start: both contents stay.
    write_file(file, "first damage {");
    row.read(dir.path());
    write_file(file, "second damage [");
    row.read(dir.path());
    EXPECT_EQ(read_text(refused_copy_path(file)), "first damage {");
    EXPECT_EQ(read_text(refused_copy_path(file, 1)), "second damage [");
    // Refused again unchanged: no further copy of the same bytes.
    row.read(dir.path());
    EXPECT_FALSE(std::filesystem::exists(refused_copy_path(file, 2)));
    // Every name taken: nothing more is kept, and nothing is overwritten.
    for (unsigned n = 2; n < kMaxRefusedCopies; ++n) write_file(refused_copy_path(file, n), "kept " + std::to_string(n));
    write_file(file, "third damage ]");
    row.read(dir.path());
    EXPECT_EQ(read_text(refused_copy_path(file)), "first damage {");
    EXPECT_EQ(read_text(refused_copy_path(file, kMaxRefusedCopies - 1)), "kept 19");
    EXPECT_FALSE(std::filesystem::exists(refused_copy_path(file, kMaxRefusedCopies)));
  }
}

TEST(Progress, SaveThenReadBack) {
  TempFolder dir;
  auto parsed = parse_progress(R"({"z":{"heard":12.25,"src":"sabp","speed":1.0},"pc:7":{"at":5}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_TRUE(store_progress(dir.path(), *parsed));
  EXPECT_EQ(read_text(dir / "progress.json"), R"({"pc:7":{"at":5},"z":{"heard":12.25,"speed":1.0,"src":"sabp"}})");
  EXPECT_EQ(load_progress(dir.path()), *parsed);
}

}  // namespace
}  // namespace tavro::records
