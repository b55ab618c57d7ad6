#include "shell/instance_name.h"

#include <gio/gio.h>

namespace tavro::shell {

void release_instance_name(GApplication* app) {
  if (!app || (g_application_get_flags(app) & G_APPLICATION_NON_UNIQUE)) return;
  GDBusConnection* bus = g_application_get_dbus_connection(app);
  const char* name = g_application_get_application_id(app);
  if (!bus || !name) return;
  // Synchronous, so the bus has dropped the name before the new program asks.
  // The answer and the error are dropped: there is nothing to do about either.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) answer =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "ReleaseName", g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"),
                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
}

}  // namespace tavro::shell
