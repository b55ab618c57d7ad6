// The app origin's test for a URI: what navigation, script injection and the
// scheme handler accept. A host that merely starts like the origin's, or
// another scheme, must not pass.

#include <gtest/gtest.h>

#include "shell/app_origin.h"

namespace tavro::shell {
namespace {

TEST(AppOrigin, OnlyTheOriginItselfPasses) {
  const AppOrigin origin{"tavro", "localhost"};
  EXPECT_EQ(origin_url(origin), "tavro://localhost/");
  EXPECT_EQ(origin_pattern(origin), "tavro://localhost/*");
  struct Row {
    const char* name;
    const char* uri;
    bool on;     // on_origin: page URLs
    bool names;  // names_origin: scheme requests
  };
  const Row rows[] = {
      {"the page", "tavro://localhost/index.html", true, true},
      {"the base", "tavro://localhost/", true, true},
      {"the bare host", "tavro://localhost", false, true},
      {"a longer host", "tavro://localhost.evil/index.html", false, false},
      {"a host with a port", "tavro://localhost:80/", false, false},
      {"another host", "tavro://other/", false, false},
      {"another scheme", "https://localhost/", false, false},
      {"a file", "file:///tmp/a.html", false, false},
      {"case differs", "TAVRO://localhost/", false, false},
      {"empty", "", false, false},
      {"null", nullptr, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(on_origin(origin, row.uri), row.on);
    EXPECT_EQ(names_origin(origin, row.uri), row.names);
  }
}

}  // namespace
}  // namespace tavro::shell
