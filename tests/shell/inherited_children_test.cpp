// Reading a process's parent from its /proc stat file, as the start-up does
// for every process on the machine while they come and go.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/temp_folder.h"
#include "shell/inherited_children.h"

namespace tavro::shell {
namespace {

namespace fs = std::filesystem;

TEST(InheritedChildren, ParentFromTheStatFile) {
  fixtures::TempFolder folder;
  const fs::path dir = folder.path();
  fixtures::write_file(dir / "odd", "4242 (a) b (c)) S 77 4242 4242 0 -1");
  fixtures::write_file(dir / "empty", "");
  fixtures::write_file(dir / "no name", "4242 S 77");
  struct Row {
    const char* name;
    fs::path file;
    pid_t parent;
  };
  const Row rows[] = {
      {"this process", "/proc/self/stat", ::getppid()},
      {"command name with blanks and parentheses", dir / "odd", 77},
      {"process gone before the open", dir / "missing", -1},
      // A read that fails after the open, as for a process that ends
      // meanwhile: a stream buffer threw out of the start-up here.
      {"read fails", dir, -1},
      {"empty", dir / "empty", -1},
      {"no command name", dir / "no name", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parent_pid_in(row.file), row.parent);
  }
}

}  // namespace
}  // namespace tavro::shell
