#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixtures/temp_folder.h"
#include "records/data_folder.h"

namespace tavro::records {
namespace {

TEST(DataFolder, FromTheEnvironment) {
  struct Row {
    const char* name;
    const char* xdg;
    const char* home;
    const char* parent;  // of the folder named by the identifier; "" gives "."
  };
  const Row rows[] = {
      {"XDG_DATA_HOME wins", "/x/data", "/home/u", "/x/data"},
      {"unset XDG_DATA_HOME", nullptr, "/home/u", "/home/u/.local/share"},
      {"empty XDG_DATA_HOME", "", "/home/u", "/home/u/.local/share"},
      {"relative XDG_DATA_HOME is ignored", "data", "/home/u", "/home/u/.local/share"},
      {"no home at all", nullptr, nullptr, ""},
      {"empty home", "", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string parent = row.parent;
    EXPECT_EQ(data_folder_from(row.xdg, row.home),
              parent.empty() ? std::filesystem::path(".") : std::filesystem::path(parent) / kIdentifier);
  }
}

TEST(DataFolder, ReadsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/tavro-xdg", 1);
  EXPECT_EQ(data_folder(), std::filesystem::path("/tmp/tavro-xdg") / kIdentifier);
  if (old) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST(DataFolder, CreatedForItsOwnerAlone) {
  fixtures::TempFolder temp;
  const auto mode_of = [](const std::filesystem::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
  };
  const std::filesystem::path fresh = temp / "share" / kIdentifier;
  create_data_folder(fresh);
  EXPECT_EQ(mode_of(fresh), 0700u) << "a new folder";
  EXPECT_TRUE(std::filesystem::is_directory(fresh.parent_path()));

  const std::filesystem::path existing = temp / "existing";
  std::filesystem::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  create_data_folder(existing);
  EXPECT_EQ(mode_of(existing), 0755u) << "an existing folder keeps its rights";
}

}  // namespace
}  // namespace tavro::records
