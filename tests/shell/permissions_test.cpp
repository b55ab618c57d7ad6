// The page grant: exactly the core groups' default sets, for window "main"
// only, and a refusal text naming the operation for everything else.

#include <gtest/gtest.h>

#include "shell/permissions.h"

namespace tavro::shell {
namespace {

TEST(PageGrant, HoldsTheNineGroupsDefaultSets) {
  PermissionAuthority grant = build_page_grant("main");
  EXPECT_EQ(grant.allowed.size(), 92u);
  struct Row {
    const char* group;
    std::size_t count;
  };
  const Row rows[] = {{"app", 8},  {"event", 4},     {"image", 5},   {"menu", 22},    {"path", 8},
                      {"resources", 1}, {"tray", 12}, {"webview", 4}, {"window", 28}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.group);
    std::string prefix = std::string("plugin:") + row.group + "|";
    std::size_t count = 0;
    for (const auto& [key, grants] : grant.allowed) {
      if (key.rfind(prefix, 0) != 0) continue;
      ++count;
      ASSERT_EQ(grants.size(), 1u);
      EXPECT_TRUE(grants[0].app_pages_only);
      EXPECT_EQ(grants[0].windows, std::vector<std::string>{"main"});
      EXPECT_TRUE(grants[0].webviews.empty());
    }
    EXPECT_EQ(count, row.count);
  }
}

TEST(PageGrant, AllowsAndRefuses) {
  PermissionAuthority grant = build_page_grant("main");
  struct Row {
    const char* name;
    const char* key;
    const char* window;
    bool app_origin;
    bool allowed;
  };
  const Row rows[] = {
      {"version for main", "plugin:app|version", "main", true, true},
      {"listen for main", "plugin:event|listen", "main", true, true},
      {"window query", "plugin:window|inner_size", "main", true, true},
      {"maximize toggle", "plugin:window|internal_toggle_maximize", "main", true, true},
      {"window change", "plugin:window|set_size", "main", true, false},
      {"window close", "plugin:window|close", "main", true, false},
      {"dialog message", "plugin:dialog|message", "main", true, false},
      {"dialog confirm", "plugin:dialog|confirm", "main", true, false},
      {"updater", "plugin:updater|check", "main", true, false},
      {"manual window", "plugin:app|version", "manual", true, false},
      {"label with main inside", "plugin:app|version", "main2", true, false},
      {"remote page", "plugin:app|version", "main", false, false},
      {"case differs", "plugin:App|version", "main", true, false},
      {"empty key", "", "main", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Status allowed = check_permission(grant, row.key, row.window, row.app_origin);
    EXPECT_EQ(allowed.ok(), row.allowed);
    if (!allowed.ok()) {
      EXPECT_EQ(allowed.message(), std::string(row.key) + " not allowed by ACL");
    }
  }
}

TEST(PageCalls, RouteByOriginNameAndWindow) {
  PermissionAuthority grant = build_page_grant("main");
  struct Row {
    const char* name;
    const char* call;
    const char* window;
    bool app_origin;
    PageCallRoute route;
    const char* refusal;
  };
  const Row rows[] = {
      {"command from main", "library", "main", true, PageCallRoute::kCommand, ""},
      {"command from the manual window", "library", "manual", true, PageCallRoute::kCommand, ""},
      {"unknown name goes to the dispatcher", "Quit", "manual", true, PageCallRoute::kCommand, ""},
      {"granted operation", "plugin:app|version", "main", true, PageCallRoute::kShellOperation, ""},
      {"operation from the manual window", "plugin:event|listen", "manual", true, PageCallRoute::kRefused,
       "plugin:event|listen not allowed by ACL"},
      {"dialog operation", "plugin:dialog|confirm", "main", true, PageCallRoute::kRefused,
       "plugin:dialog|confirm not allowed by ACL"},
      {"command from a remote page", "library", "main", false, PageCallRoute::kRefused,
       "calls are allowed from the app's own pages only"},
      {"operation from a remote page", "plugin:app|version", "main", false, PageCallRoute::kRefused,
       "calls are allowed from the app's own pages only"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PageCallDecision decision = route_page_call(grant, row.call, row.window, row.app_origin);
    EXPECT_EQ(decision.route, row.route);
    EXPECT_EQ(decision.refusal, row.refusal);
  }
}

TEST(Glob, Patterns) {
  struct Row {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Row rows[] = {
      {"main", "main", true},   {"main", "Main", false}, {"main", "mai", false}, {"m*", "manual", true},
      {"*", "", true},          {"m?in", "main", true},  {"m?in", "min", false}, {"*al", "manual", true},
      {"a*b*c", "axxbyyc", true}, {"a*b*c", "axxbyy", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " ~ " + row.text);
    EXPECT_EQ(glob_match(row.pattern, row.text), row.match);
  }
}

}  // namespace
}  // namespace tavro::shell
