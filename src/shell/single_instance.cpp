/*
 * Wraps a GtkApplication so that only the instance owning the name runs the program: run hands
 * control to GLib, which raises the command-line signal there for the first start and again for
 * each later start. on_command_line tells the two apart by started_, holding the application and
 * calling first_start once, then passing each later start's arguments and working folder to
 * later_start.
 */
#include "shell/single_instance.h"

#include "guard/panic.h"
#include "shell/instance_name.h"

namespace tavro::shell {

SingleInstance::SingleInstance(const std::string& identifier, bool non_unique, InstanceHooks hooks)
    : hooks_(std::move(hooks)) {
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  // Non-unique skips the bus name, so every start gets its own command-line signal and runs as a
  // first start.
  if (non_unique) flags = static_cast<GApplicationFlags>(flags | G_APPLICATION_NON_UNIQUE);
  app_.reset(gtk_application_new(identifier.c_str(), flags));
  g_signal_connect(app_.get(), "command-line", G_CALLBACK(on_command_line), this);
}

Status SingleInstance::register_on_bus() {
  g_autoptr(GError) error = nullptr;
  if (g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) return Status::Ok();
  // GLib may report a failure without setting an error; a fixed reason is given then.
  return Status::Fail(error ? error->message : "the application could not be registered");
}

int SingleInstance::run(int argc, char** argv) { return g_application_run(G_APPLICATION(app_.get()), argc, argv); }

void SingleInstance::quit() { g_application_quit(G_APPLICATION(app_.get())); }

void SingleInstance::release_name() { release_instance_name(G_APPLICATION(app_.get())); }

int SingleInstance::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data) {
  auto* self = static_cast<SingleInstance*>(data);
  // started_ is set on the first signal only, so every later signal in this process is a hand-over
  // from another start.
  if (!self->started_) {
    self->started_ = true;
    // Held: the loop goes on with no window open until an exit request.
    g_application_hold(G_APPLICATION(self->app_.get()));
    if (self->hooks_.first_start) self->hooks_.first_start();
    return 0;
  }
  int argc = 0;
  g_auto(GStrv) argv = g_application_command_line_get_arguments(line, &argc);
  std::vector<std::string> args(argv, argv + argc);
  const char* cwd = g_application_command_line_get_cwd(line);
  guard::run_guarded([&] {
    if (self->hooks_.later_start) self->hooks_.later_start(std::move(args), cwd ? cwd : "");
  });
  return 0;
}

}  // namespace tavro::shell
