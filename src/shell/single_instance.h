#pragma once
// SingleInstance: the GtkApplication keyed by the program's identifier,
// which keeps one running instance per session bus. The first start owns the
// name on the bus and runs the event loop; a later start hands its arguments
// and working folder to the first through the bus and ends with that
// instance's answer. Without a session bus, and when made non-unique
// (automation mode), every start runs on its own.
// Thread rules: main thread only, except `release_name` (see instance_name.h).

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "shell/gobject_handle.h"

namespace tavro::shell {

struct InstanceHooks {
  // Once, in the instance that owns the name, as its loop starts.
  std::function<void()> first_start;
  // In that instance, for each later start; runs inside `run_guarded`.
  std::function<void(std::vector<std::string> args, std::string cwd)> later_start;
};

class SingleInstance {
 public:
  SingleInstance(const std::string& identifier, bool non_unique, InstanceHooks hooks);
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the name on the bus or finds its owner; fails with the reason.
  Status register_on_bus();
  // Runs the event loop until `quit`; a later start returns at once with the
  // first instance's answer.
  int run(int argc, char** argv);
  // True once `first_start` ran here.
  bool started() const { return started_; }
  // Ends the loop; the loop then returns from `run`.
  void quit();
  // Gives the name up before the program starts itself again.
  void release_name();
  GtkApplication* app() const { return app_.get(); }

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer data);

  GObjectHandle<GtkApplication> app_;
  InstanceHooks hooks_;
  bool started_ = false;
};

}  // namespace tavro::shell
