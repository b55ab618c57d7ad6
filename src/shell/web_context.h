#pragma once
// The one WebKitWebContext of the program: its stored data (local storage)
// under "<data folder>/webview" and its cache under the user's cache folder,
// both kept from run to run, with the app scheme registered on it.
// Thread rules: main thread only. `context` must outlive the web context.

#include <webkit2/webkit2.h>

#include <filesystem>

#include "shell/app_context.h"
#include "shell/gobject_handle.h"

namespace tavro::shell {

GObjectHandle<WebKitWebContext> make_web_context(const AppContext& context, const std::filesystem::path& data_folder);

}  // namespace tavro::shell
