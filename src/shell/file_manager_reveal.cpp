/*
 * Asks the session bus's FileManager1 service to show one URI, and starts the fallback program
 * when the URI is empty, no bus is reached or the call fails.
 */
#include "shell/file_manager_reveal.h"

#include <gio/gio.h>

#include <memory>
#include <string>
#include <vector>

namespace tavro::shell {
namespace {

void spawn_detached(const std::vector<std::string>& argv) {
  if (argv.empty()) return;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  // The program is looked up on PATH and not waited for; a spawn error is freed and dropped.
  g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error);
}

void on_show_items_answer(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes ownership of the copy made in reveal_in_file_manager, so it is freed on success and
  // failure alike.
  std::unique_ptr<std::vector<std::string>> fallback(static_cast<std::vector<std::string>*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  // Without a file manager on the bus the call fails, and the folder opens instead.
  if (!answer) spawn_detached(*fallback);
}

}  // namespace

void reveal_in_file_manager(const RevealRequest& request) {
  // An empty URI skips the bus and goes straight to the fallback.
  g_autoptr(GDBusConnection) bus = request.uri.empty() ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return spawn_detached(request.fallback_argv);
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&uris, "s", request.uri.c_str());
  // The fallback is copied because the answer arrives after this function returns.
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_show_items_answer,
                         new std::vector<std::string>(request.fallback_argv));
}

}  // namespace tavro::shell
