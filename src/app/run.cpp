#include "app/run.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/build_context.h"
#include "app/dispatcher.h"
#include "app/embedded_files.h"
#include "app/program_options.h"
#include "app/setup_app.h"
#include "app/updater_source.h"
#include "app/window_events.h"
#include "base/no_destructor.h"
#include "guard/panic.h"
#include "pcclient/process_client.h"
#include "records/data_folder.h"
#include "shell/automation_mode.h"
#include "shell/page_scripts.h"

namespace tavro::app {

void run(int argc, char** argv) {
  // Before anything that needs a display or the session bus: --version and
  // --help answer from a terminal and a script, and never raise a running
  // player. No other thread runs yet, so a plain exit is safe. The one
  // reading of the command line: what it asked for is handed on from here.
  const OptionsVerdict options = read_command_line(argc, argv);
  if (std::optional<int> code = answer_options(options)) std::exit(*code);
  guard::install_terminate_reporter();
  // Named for panic reports only: a system name here would rename the process.
  guard::set_report_name("main");
  shell::AppContext context = build_on_context_thread([] { return build_context(embedded_web_files()); });
  const bool automation = shell::automation_mode(options.automation);
  use_updater_settings(context.updater, context.version, automation);
  pcclient::use_automation_mode(automation);
  // The page posts ideas to the build's address; tests post to a loopback fake.
  std::string idea = kIdeaEndpoint;
  const char* given = automation ? std::getenv("TAVRO_IDEA_ENDPOINT") : nullptr;
  if (given && *given) idea = given;
  shell::use_automation_facts({idea});

  shell::Handlers handlers;
  handlers.data_folder = records::data_folder_or_exit();
  handlers.make_data_folder = records::create_data_folder;
  handlers.on_second_instance = on_second_instance;
  handlers.on_window_event = [](shell::Shell& shell, std::string_view label, shell::WindowEvent event) {
    return on_window_event(shell, label, event);
  };
  // Setup and every dispatch run on the main thread, one after another, so
  // the slot needs no lock; tasks carry their own copy of what they need.
  auto started = std::make_shared<CommandEnv>();
  handlers.setup = [started](shell::Shell& shell) { *started = setup_app(shell); };
  handlers.dispatch = [started](shell::Shell& shell, std::string_view name, std::string_view args,
                                shell::Reply reply) {
    CommandEnv env = *started;
    env.shell = &shell;
    return dispatch_command(env, name, args, std::move(reply));
  };
  // Never destroyed: the shell keeps reading it until the process ends.
  static NoDestructor<shell::AppContext> kept(std::move(context));
  shell::run_shell(*kept, std::move(handlers), automation, argc, argv);
}

void app_main(int argc, char** argv) { run(argc, argv); }

}  // namespace tavro::app
