#pragma once
// The page grant: which of the shell's own operations ("plugin:<group>|<op>")
// a page may call, by window label. The program's commands are not covered;
// they go to the dispatcher. Built once with the application context and then
// only read.
// Thread rules: read-only after building; safe from any thread.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace tavro::shell {

struct Grant {
  bool app_pages_only = true;             // the app's own pages, never remote ones
  std::vector<std::string> windows;       // glob patterns of window labels
  std::vector<std::string> webviews;      // glob patterns of web-view labels
};

struct PermissionAuthority {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;  // by operation key
};

// Every operation of the core default sets, granted to windows matching the pattern.
PermissionAuthority build_page_grant(std::string_view window_pattern);

// "*" any run of characters, "?" one character; everything else literal.
bool glob_match(std::string_view pattern, std::string_view text);

// Ok when the call is allowed; else fails with "<key> not allowed by ACL".
Status check_permission(const PermissionAuthority& authority, std::string_view key, std::string_view window_label,
                        bool from_app_origin);

enum class PageCallRoute { kRefused, kShellOperation, kCommand };

struct PageCallDecision {
  PageCallRoute route = PageCallRoute::kRefused;
  std::string refusal;  // the rejection text when refused
};

// Where one call of a page goes. Pages off the app origin are refused
// everything; shell operations pass the grant; any other name is one of the
// program's commands, which every app page may call whatever its window.
PageCallDecision route_page_call(const PermissionAuthority& authority, std::string_view name,
                                 std::string_view window_label, bool from_app_origin);

}  // namespace tavro::shell
