/*
 * Command bodies that act on the shell or the process rather than the library: each turns its
 * arguments into one shell call or one text reply wrapped in an Outcome. manual_open alone crosses
 * threads, handing window work to the main thread and blocking until that thread reports a status.
 */
#include "app/shell_commands.h"

#include <future>

#include "app/crash_log.h"
#include "app/reveal.h"
#include "app/storage_places.h"
#include "json/writer.h"

namespace tavro::app {

shell::WindowSpec manual_window_spec() {
  return {"manual", "manual/index.html", "TAVRO Books - User Manual", 1240, 900, 420, 320};
}

Outcome quit_command(const CommandEnv& env, const Args&) {
  env.shell->request_exit(0);
  return Outcome::null();
}

Outcome reveal_command(const CommandEnv& env, const Args& args) {
  env.shell->reveal(reveal_request(args.text(0)));
  return Outcome::null();
}

Outcome storage_places_command(const CommandEnv&, const Args&) {
  return Outcome::value(storage_places_json(kStorageRoot));
}

Outcome media_base_command(const CommandEnv&, const Args&) { return Outcome::value("\"\""); }

Outcome manual_open_command(const CommandEnv& env, const Args&) {
  // Window work belongs to the main thread; this task waits for its answer.
  auto done = std::make_shared<std::promise<Status>>();
  auto result = done->get_future();
  shell::Shell* shell = env.shell;
  // The lambda sets the promise on the main thread; result.get() below blocks this worker until
  // then, and an error status becomes the command's error text.
  shell->run_on_main([shell, done] { done->set_value(shell->show_window(manual_window_spec())); });
  const Status shown = result.get();
  if (!shown.ok()) return Outcome::error(shown.message());
  return Outcome::null();
}

Outcome crash_native_command(const CommandEnv&, const Args&) {
  std::string text;
  // The taken log text goes out as one JSON string value, escaped by append_string.
  json::append_string(text, take_crash_log(crash_log_path()));
  return Outcome::value(std::move(text));
}

}  // namespace tavro::app
