// Giving up the single-instance name before a restart, on a private session
// bus: the test runs itself again under dbus-run-session for that.

#include <gio/gio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell/instance_name.h"

namespace tavro::shell {
namespace {

constexpr char kInsideEnv[] = "TAVRO_TEST_PRIVATE_BUS";

bool has_owner(GDBusConnection* bus, const std::string& name) {
  GVariant* answer = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name.c_str()),
                                                 G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (!answer) return false;
  gboolean owned = FALSE;
  g_variant_get(answer, "(b)", &owned);
  g_variant_unref(answer);
  return owned;
}

// True when this run is the one on the private bus; otherwise starts that run
// and reports its result.
bool on_private_bus() {
  if (std::getenv(kInsideEnv)) return true;
  if (std::system("command -v dbus-run-session >/dev/null 2>&1") != 0) {
    ADD_FAILURE() << "dbus-run-session is not installed";
    return false;
  }
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string command = std::string(kInsideEnv) + "=1 dbus-run-session -- '" + self +
                        "' --gtest_filter=InstanceName." + test + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return false;
}

TEST(InstanceName, ReleasedSoTheNextStartBecomesTheInstance) {
  if (!on_private_bus()) return;
  std::string id = "com.tavro.books.test" + std::to_string(::getpid());
  GApplication* first = g_application_new(id.c_str(), static_cast<GApplicationFlags>(0));
  ASSERT_TRUE(g_application_register(first, nullptr, nullptr));
  ASSERT_FALSE(g_application_get_is_remote(first));
  GDBusConnection* bus = g_application_get_dbus_connection(first);
  ASSERT_TRUE(has_owner(bus, id));

  release_instance_name(first);
  EXPECT_FALSE(has_owner(bus, id));

  // What the restarted program does on a connection of its own: it asks for
  // the name and gets it, so it becomes the instance instead of handing over.
  GDBusConnection* next = g_dbus_connection_new_for_address_sync(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  ASSERT_NE(next, nullptr);
  GVariant* answer = g_dbus_connection_call_sync(next, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "RequestName",
                                                 g_variant_new("(su)", id.c_str(), 4u /* DO_NOT_QUEUE */),
                                                 G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  ASSERT_NE(answer, nullptr);
  guint32 reply = 0;
  g_variant_get(answer, "(u)", &reply);
  g_variant_unref(answer);
  EXPECT_EQ(reply, 1u);  // the primary owner
  g_object_unref(next);
  g_object_unref(first);
}

}  // namespace
}  // namespace tavro::shell
