/*
 * Builds the default page grant from fixed per-group operation lists and decides, for each page
 * call, whether it is refused, served by the shell or passed on as a command. build_page_grant
 * expands every group into keys of the form "plugin:<group>|<op>", each with one Grant for the
 * given window pattern. check_permission looks the key up and accepts when any grant that applies
 * to the page's origin has a window pattern matching the label. route_page_call refuses off-origin
 * pages first and sends only names starting with "plugin:" through that check.
 */
#include "shell/permissions.h"

namespace tavro::shell {
namespace {

struct OperationGroup {
  std::string_view group;
  // The span views one of the namespace-scope arrays below, which live for the whole program.
  std::span<const std::string_view> operations;  // the group's default set
};

constexpr std::string_view kApp[] = {"bundle_type",      "identifier",      "name",
                                     "register_listener", "remove_listener", "supports_multiple_windows",
                                     "toolkit_version",   "version"};
constexpr std::string_view kEvent[] = {"emit", "emit_to", "listen", "unlisten"};
constexpr std::string_view kImage[] = {"from_bytes", "from_path", "new", "rgba", "size"};
constexpr std::string_view kMenu[] = {"append",
                                      "create_default",
                                      "get",
                                      "insert",
                                      "is_checked",
                                      "is_enabled",
                                      "items",
                                      "new",
                                      "popup",
                                      "prepend",
                                      "remove",
                                      "remove_at",
                                      "set_accelerator",
                                      "set_as_app_menu",
                                      "set_as_help_menu_for_nsapp",
                                      "set_as_window_menu",
                                      "set_as_windows_menu_for_nsapp",
                                      "set_checked",
                                      "set_enabled",
                                      "set_icon",
                                      "set_text",
                                      "text"};
constexpr std::string_view kPath[] = {"basename", "dirname",   "extname", "is_absolute",
                                      "join",     "normalize", "resolve", "resolve_directory"};
constexpr std::string_view kResources[] = {"close"};
constexpr std::string_view kTray[] = {"get_by_id",     "new",
                                      "remove_by_id",  "set_icon",
                                      "set_icon_as_template", "set_icon_with_as_template",
                                      "set_menu",      "set_show_menu_on_left_click",
                                      "set_temp_dir_path", "set_title",
                                      "set_tooltip",   "set_visible"};
constexpr std::string_view kWebview[] = {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                                         "webview_size"};
// Queries only, plus the maximize toggle: nothing that moves, resizes or closes.
constexpr std::string_view kWindow[] = {
    "activity_name",  "available_monitors", "current_monitor",  "cursor_position",  "get_all_windows",
    "inner_position", "inner_size",         "internal_toggle_maximize", "is_always_on_top", "is_closable",
    "is_decorated",   "is_enabled",         "is_focused",       "is_fullscreen",    "is_maximizable",
    "is_maximized",   "is_minimizable",     "is_minimized",     "is_resizable",     "is_visible",
    "monitor_from_point", "outer_position", "outer_size",       "primary_monitor",  "scale_factor",
    "scene_identifier", "theme",            "title"};

// The group name becomes the middle of each key: {"event", kEvent} yields plugin:event|emit,
// |emit_to, |listen and |unlisten.
constexpr OperationGroup kGroups[] = {
    {"app", kApp},   {"event", kEvent},         {"image", kImage},     {"menu", kMenu},     {"path", kPath},
    {"resources", kResources}, {"tray", kTray}, {"webview", kWebview}, {"window", kWindow},
};

}  // namespace

PermissionAuthority build_page_grant(std::string_view window_pattern) {
  PermissionAuthority authority;
  for (const OperationGroup& group : kGroups) {
    for (std::string_view op : group.operations) {
      std::string key = "plugin:" + std::string(group.group) + "|" + std::string(op);
      // operator[] creates the key's list on first use; each key gets one grant limited to app
      // pages and to this one window pattern.
      authority.allowed[key].push_back(Grant{true, {std::string(window_pattern)}, {}});
    }
  }
  return authority;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // star holds the position of the last '*' seen, and resume holds the last text position that
  // star has been tried up to.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // Trace for "a*c" against "abc": 'a' matches; '*' sets star=1 and resume=1; 'c' fails
      // against 'b'; backtracking gives p=2, t=2; 'c' matches, and p ends at 3, so it returns
      // true.
      p = star + 1;
      t = ++resume;
    } else {
      // A mismatch with no earlier '*' cannot be undone.
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

Status check_permission(const PermissionAuthority& authority, std::string_view key, std::string_view window_label,
                        bool from_app_origin) {
  auto it = authority.allowed.find(key);
  if (it != authority.allowed.end()) {
    for (const Grant& grant : it->second) {
      // A grant limited to app pages is skipped entirely for calls from any other origin.
      if (grant.app_pages_only && !from_app_origin) continue;
      for (const std::string& pattern : grant.windows) {
        if (glob_match(pattern, window_label)) return Status::Ok();
      }
    }
  }
  // Reached both when the key has no entry and when no grant's pattern matched.
  return Status::Fail(std::string(key) + " not allowed by ACL");
}

PageCallDecision route_page_call(const PermissionAuthority& authority, std::string_view name,
                                 std::string_view window_label, bool from_app_origin) {
  // Origin is checked first, so an off-origin page is refused even for commands, which never go
  // through the grant.
  if (!from_app_origin) return {PageCallRoute::kRefused, "calls are allowed from the app's own pages only"};
  // Any other name is treated as a command, whatever the window label.
  if (!name.starts_with("plugin:")) return {PageCallRoute::kCommand, {}};
  if (const Status allowed = check_permission(authority, name, window_label, from_app_origin); !allowed.ok()) {
    // The refusal carries check_permission's text, for example "plugin:window|close not allowed by
    // ACL", since close is not in kWindow.
    return {PageCallRoute::kRefused, allowed.message()};
  }
  return {PageCallRoute::kShellOperation, {}};
}

}  // namespace tavro::shell
