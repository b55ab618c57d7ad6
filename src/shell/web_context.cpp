/*
 * Builds the web context on a website data manager rooted at "<data folder>/webview" and "<user
 * cache>/<identifier>/webview", then registers the app scheme.
 */
#include "shell/web_context.h"

#include <string>

#include "shell/app_scheme.h"

namespace tavro::shell {

GObjectHandle<WebKitWebContext> make_web_context(const AppContext& context, const std::filesystem::path& data_folder) {
  std::string data_root = (data_folder / "webview").string();
  std::string cache_root = std::string(g_get_user_cache_dir()) + "/" + context.identifier + "/webview";
  g_autoptr(WebKitWebsiteDataManager) data = webkit_website_data_manager_new(
      "base-data-directory", data_root.c_str(), "base-cache-directory", cache_root.c_str(), nullptr);
  // The context keeps its own reference to the data manager; the g_autoptr drops this function's
  // one at return.
  GObjectHandle<WebKitWebContext> web_context(
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data, nullptr)));
  register_app_scheme(web_context.get(), context);
  return web_context;
}

}  // namespace tavro::shell
