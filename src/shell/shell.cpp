#include "shell/shell.h"

#include <chrono>
#include <thread>

namespace tavro::shell {

void Shell::emit(std::string_view event, std::string_view payload_json) {
  if (event.empty()) return;
  emit_impl(event, payload_json.empty() ? "null" : payload_json);
}

void Shell::request_exit(int code) { request_exit_impl(code); }

void Shell::run_on_main(std::function<void()> work) {
  if (work) run_on_main_impl(std::move(work));
}

void Shell::spawn(std::function<void()> task) {
  if (task) spawn_impl(std::move(task));
}

void Shell::restart(const std::filesystem::path& program) {
  restart_impl(program);
  // The process is being replaced or ended; this thread has nothing left to do.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

std::optional<std::string> Shell::show_window(const WindowSpec& spec) {
  if (spec.label.empty()) return std::string("a window needs a label");
  return show_window_impl(spec);
}

bool Shell::present_window(std::string_view label) { return !label.empty() && present_window_impl(label); }

std::optional<std::string> Shell::pick_folder(std::string_view title) { return pick_folder_impl(title); }

void Shell::reveal(const RevealRequest& request) {
  if (request.uri.empty() && request.fallback_argv.empty()) return;
  reveal_impl(request);
}

bool Shell::set_window_icons(std::span<const std::uint8_t> png) {
  if (png.empty()) return false;
  return set_window_icons_impl(png);
}

void Shell::set_file_folders(std::vector<std::filesystem::path> folders) {
  set_file_folders_impl(std::move(folders));
}

std::string Shell::file_url(std::string_view absolute_path) { return file_url_impl(absolute_path); }

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace tavro::shell
