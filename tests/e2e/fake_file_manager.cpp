// A stand-in for the desktop's file manager on the session bus, for the
// end-to-end tests of "show in folder": it owns org.freedesktop.FileManager1,
// answers ShowItems, ShowFolders and ShowItemProperties at once, and appends
// one line per call to the file named on its command line:
//   <method> <uri> [<uri> ...]
// It prints "ready" on standard output once the name is owned, and runs until
// it is killed or loses the name. Only ever started on a private test bus.
//
//   fake_file_manager <calls file>

#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "<method name='ShowFolders'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "<method name='ShowItemProperties'><arg type='as' name='uris' direction='in'/>"
    "<arg type='s' name='startup_id' direction='in'/></method>"
    "</interface></node>";

struct Fake {
  std::string calls_file;
  GMainLoop* loop = nullptr;
  GDBusNodeInfo* node = nullptr;
};

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* fake = static_cast<Fake*>(data);
  GVariantIter* uris = nullptr;
  const char* startup_id = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup_id);
  std::string line = method;
  const char* uri = nullptr;
  while (g_variant_iter_next(uris, "&s", &uri)) line += std::string(" ") + uri;
  g_variant_iter_free(uris);
  if (FILE* out = std::fopen(fake->calls_file.c_str(), "a")) {
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable kVTable = {on_call, nullptr, nullptr, {}};

void on_bus(GDBusConnection* bus, const char*, gpointer data) {
  auto* fake = static_cast<Fake*>(data);
  GError* error = nullptr;
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", fake->node->interfaces[0], &kVTable, fake,
                                    nullptr, &error);
  if (error) {
    std::fprintf(stderr, "fake_file_manager: %s\n", error->message);
    g_error_free(error);
    g_main_loop_quit(fake->loop);
  }
}

void on_name(GDBusConnection*, const char*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const char*, gpointer data) {
  std::fprintf(stderr, "fake_file_manager: the name is not ours\n");
  g_main_loop_quit(static_cast<Fake*>(data)->loop);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fake_file_manager <calls file>\n");
    return 2;
  }
  Fake fake;
  fake.calls_file = argv[1];
  fake.node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  fake.loop = g_main_loop_new(nullptr, FALSE);
  guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_bus, on_name, on_name_lost, &fake, nullptr);
  g_main_loop_run(fake.loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(fake.loop);
  g_dbus_node_info_unref(fake.node);
  return 1;
}
