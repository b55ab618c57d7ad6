// Which way the engine is told to paint: with the CPU where there is no GPU
// to paint with, and never against what the person set.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fixtures/temp_folder.h"
#include "shell/painting_mode.h"

namespace tavro::shell {
namespace {

namespace fs = std::filesystem;

// In these rows, any value set for kCpuPaintingVariable, "0" or "1", gives false even without a
// render node. Otherwise, LIBGL_ALWAYS_SOFTWARE set to "1" or "true" turns on CPU painting despite
// a render node, while "0" or "No" does not. With neither variable set, only a missing render node
// gives CPU painting.
TEST(PaintingMode, CpuPaintingOnlyWithoutAGpuAndUnlessThePersonChose) {
  using Env = std::map<std::string, std::string>;
  struct Row {
    const char* name;
    bool render_node;
    Env env;
    bool cpu;
  };
  const Row rows[] = {
      {"no render node", false, {}, true},
      {"a render node", true, {}, false},
      {"no render node, the person said 0", false, {{kCpuPaintingVariable, "0"}}, false},
      {"no render node, the person said 1", false, {{kCpuPaintingVariable, "1"}}, false},
      {"a render node, the person said 1", true, {{kCpuPaintingVariable, "1"}}, false},
      {"a render node, GL forced to software", true, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true},
      {"a render node, GL software as a word", true, {{"LIBGL_ALWAYS_SOFTWARE", "true"}}, true},
      {"a render node, GL software turned off", true, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}, false},
      {"a render node, GL software said no", true, {{"LIBGL_ALWAYS_SOFTWARE", "No"}}, false},
      {"GL software, but the person said 0", true,
       {{"LIBGL_ALWAYS_SOFTWARE", "1"}, {kCpuPaintingVariable, "0"}}, false},
  };
  for (const Row& row : rows) {
    // The lookup answers from the row's own map and gives nullptr for an unset name. The c_str
    // pointer stays valid while row lives, which covers the call below.
    const PaintingFacts facts{.render_node = row.render_node, .lookup = [&row](const char* name) -> const char* {
                                auto it = row.env.find(name);
                                return it == row.env.end() ? nullptr : it->second.c_str();
                              }};
    EXPECT_EQ(wants_cpu_painting(facts), row.cpu) << row.name;
  }
}

TEST(PaintingMode, RenderNodeFoundByName) {
  fixtures::TempFolder folder;
  const fs::path dri = folder.path() / "dri";
  // A folder that does not exist gives false rather than an error.
  EXPECT_FALSE(has_render_node(dri)) << "no such folder";
  fs::create_directory(dri);
  EXPECT_FALSE(has_render_node(dri)) << "empty";
  fixtures::write_file(dri / "card0", "");
  // Only a name like renderD128 counts, so a card0 entry alone is not enough.
  EXPECT_FALSE(has_render_node(dri)) << "a display card is no render node";
  fixtures::write_file(dri / "renderD128", "");
  EXPECT_TRUE(has_render_node(dri));
}

}  // namespace
}  // namespace tavro::shell
