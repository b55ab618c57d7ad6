// The page grant: exactly the core groups' default sets, for window "main"
// only, and a refusal text naming the operation for everything else.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shell/permissions.h"

namespace tavro::shell {
namespace {

// Whatever the grant holds is a shell operation for the app's own pages in
// window "main" only, and only the nine core groups' operations are in it.
TEST(PageGrant, EveryGrantedOperationIsForMainAppPagesOnly) {
  // Every check in this test runs against the grant built for the window label "main".
  PermissionAuthority grant = build_page_grant("main");
  const std::vector<std::string> groups = {"app",       "event", "image",   "menu",  "path",
                                           "resources", "tray",  "webview", "window"};
  ASSERT_FALSE(grant.allowed.empty());
  for (const auto& [key, grants] : grant.allowed) {
    SCOPED_TRACE(key);
    // The group is the text between "plugin:" (7 characters) and the first '|'. For
    // "plugin:window|inner_size" the '|' is at 13, so substr(7, 6) gives "window".
    const std::string group = key.substr(7, key.find('|') - 7);
    EXPECT_TRUE(key.starts_with("plugin:")) << "a shell operation";
    EXPECT_NE(std::find(groups.begin(), groups.end(), group), groups.end()) << "a core group";
    // The same key must pass only for window "main" from an app origin, and route_page_call must
    // agree with check_permission in both cases.
    EXPECT_TRUE(check_permission(grant, key, "main", true).ok());
    EXPECT_EQ(route_page_call(grant, key, "main", true).route, PageCallRoute::kShellOperation);
    EXPECT_FALSE(check_permission(grant, key, "manual", true).ok());
    EXPECT_FALSE(check_permission(grant, key, "main", false).ok());
    EXPECT_EQ(route_page_call(grant, key, "main", false).route, PageCallRoute::kRefused);
  }
  // Each of the nine groups grants something.
  for (const std::string& group : groups) {
    SCOPED_TRACE(group);
    const std::string prefix = "plugin:" + group + "|";
    // This check catches a group that contributes nothing, which the first loop cannot see.
    EXPECT_TRUE(std::any_of(grant.allowed.begin(), grant.allowed.end(),
                            [&](const auto& entry) { return entry.first.starts_with(prefix); }));
  }
}

// The window group is granted only in part: queries such as inner_size and the maximize toggle
// pass, while set_size and close are refused. The label match is exact, so "main2" fails, and the
// group name is case-sensitive.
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
      // Every refusal from check_permission reads "<key> not allowed by ACL", so an empty key
      // gives " not allowed by ACL".
      EXPECT_EQ(allowed.message(), std::string(row.key) + " not allowed by ACL");
    }
  }
}

// The origin is checked first: a remote page is refused for any call, with its own text. Names
// without the "plugin:" prefix, including unknown ones such as "Quit", go to the command
// dispatcher from any window, even "manual". Plugin operations go through the grant, which allows
// only "main".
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
    // The refusal stays empty whenever the route is not kRefused.
    EXPECT_EQ(decision.refusal, row.refusal);
  }
}

// In these rows "*" matches any run of characters, including none, and "?" matches exactly one.
// Matching is case-sensitive and must cover the whole text, so "main" does not match "mai", and
// "a*b*c" fails on "axxbyy" for lack of the final c.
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
