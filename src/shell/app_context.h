#pragma once
// AppContext: the constant record the shell builds the application from:
// identity, the windows to create at start, the embedded web files, the page
// grant and the updater settings. Made once before the shell starts and only
// read afterwards.
// Thread rules: read-only once built; safe from any thread.

#include <string>
#include <vector>

#include "shell/app_origin.h"
#include "shell/asset_set.h"
#include "shell/permissions.h"

namespace tavro::shell {

struct WindowSpec {
  std::string label;
  std::string url;    // relative to the app origin, e.g. "index.html"
  std::string title;
  int width = 0;      // inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

struct SemanticVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  std::string public_key;    // base64 of a minisign public-key file
  std::string install_mode;  // meaningful only for the Windows installer
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;                 // single-instance key and data-folder name
  std::vector<WindowSpec> windows;        // created at start, in order
  // The window the page's grant is for, the folder picker sits on and
  // WebDriver drives; one of `windows`.
  std::string main_window;
  AppOrigin origin;                       // where the web files are served
  std::string background = "#0d0d12";     // windows and web views
  AssetSet assets;
  std::string local_file_scope;           // the pattern the page's file URLs may cover
  PermissionAuthority permissions;
  UpdaterSettings updater;
  PackageInfo package;
  std::vector<std::string> icon_files;    // packaging icons, paths in the source tree
};

}  // namespace tavro::shell
