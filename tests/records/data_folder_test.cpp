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
      {"relative home with an absolute XDG_DATA_HOME", "/x/data", "home", "/x/data"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string parent = row.parent;
    Result<std::filesystem::path> folder = data_folder_from(row.xdg, row.home);
    ASSERT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_EQ(*folder, parent.empty() ? std::filesystem::path(".") : std::filesystem::path(parent) / kIdentifier);
  }
}

// A relative HOME would put the data, and the PC link's token, into the
// folder the program was started in: it is refused, and start-up ends.
TEST(DataFolder, ARelativeHomeIsRefused) {
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "data"}) {
    SCOPED_TRACE(xdg ? xdg : "unset");
    Result<std::filesystem::path> folder = data_folder_from(xdg, "home");
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().message,
              "HOME is not an absolute path (home): set it to your home folder, or set XDG_DATA_HOME to an absolute "
              "path");
  }
  EXPECT_EXIT(
      {
        setenv("HOME", "home", 1);
        setenv("XDG_DATA_HOME", "data", 1);
        data_folder_or_exit();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "The data folder can't be found: HOME is not an absolute path \\(home\\)");
}

TEST(DataFolder, ReadsXdgDataHome) {
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", "/tmp/tavro-xdg", 1);
  EXPECT_EQ(data_folder().value(), std::filesystem::path("/tmp/tavro-xdg") / kIdentifier);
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
