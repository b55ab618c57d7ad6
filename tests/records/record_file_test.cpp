// load_record: the one loader of stored records, with its policy in the
// call: the read cap, whether a refused file is kept aside, the mode of a
// kept copy.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "fixtures/temp_folder.h"
#include "records/record_file.h"

namespace tavro::records {
namespace {

using fixtures::TempFolder;
using fixtures::read_text;
using fixtures::write_file;
namespace fs = std::filesystem;

// Takes "ok..." texts only.
std::optional<std::string> parse_ok(std::string_view text) {
  if (!text.starts_with("ok")) return std::nullopt;
  return std::string(text);
}

int mode_of(const fs::path& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(LoadRecord, ThePolicyIsInTheCall) {
  struct Row {
    const char* name;
    std::optional<std::string> text;  // none: no file
    LoadPolicy policy;
    std::optional<std::string> loaded;
    std::optional<std::string> kept;  // what "<name>.bad" holds afterwards
    bool file_stays;
  };
  const Row rows[] = {
      {"no file", std::nullopt, {.refused = Refused::kKeepCopy}, std::nullopt, std::nullopt, false},
      {"taken", "ok", {.refused = Refused::kKeepCopy}, "ok", std::nullopt, true},
      {"refused and dropped", "bad", {.refused = Refused::kDrop}, std::nullopt, std::nullopt, true},
      {"refused and kept", "bad", {.refused = Refused::kKeepCopy}, std::nullopt, "bad", true},
      {"at the cap", "ok123", {.cap = 5, .refused = Refused::kKeepCopy}, "ok123", std::nullopt, true},
      {"over the cap and dropped", "ok1234", {.cap = 5, .refused = Refused::kDrop}, std::nullopt, std::nullopt, true},
      {"over the cap and kept: moved aside unread", "ok1234", {.cap = 5, .refused = Refused::kKeepCopy},
       std::nullopt, "ok1234", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    const fs::path file = dir / "r.json";
    if (row.text) write_file(file, *row.text);
    EXPECT_EQ(load_record<std::string>(file, row.policy, parse_ok), row.loaded);
    EXPECT_EQ(read_text(dir / "r.json.bad"), row.kept);
    EXPECT_EQ(fs::exists(file), row.file_stays);
  }
}

TEST(LoadRecord, AKeptCopyTakesTheModeAsked) {
  TempFolder dir;
  const fs::path file = dir / "pc.json";
  write_file(file, "bad");
  ::chmod(file.c_str(), 0644);
  EXPECT_EQ(load_record<std::string>(file, {.cap = 2, .refused = Refused::kKeepCopy, .copy_mode = 0600}, parse_ok),
            std::nullopt);
  EXPECT_EQ(mode_of(dir / "pc.json.bad"), 0600);
  // A copy made from the bytes is its owner's alone whatever is asked.
  write_file(file, "worse");
  EXPECT_EQ(load_record<std::string>(file, {.refused = Refused::kKeepCopy}, parse_ok), std::nullopt);
  EXPECT_EQ(read_text(dir / "pc.json.bad.1"), "worse");
  EXPECT_EQ(mode_of(dir / "pc.json.bad.1") & 077, 0);
}

}  // namespace
}  // namespace tavro::records
