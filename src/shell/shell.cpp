#include "shell/shell.h"

#include <chrono>
#include <cstdio>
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

Status Shell::show_window(const WindowSpec& spec) {
  if (spec.label.empty()) return Status::Fail("a window needs a label");
  return show_window_impl(spec);
}

bool Shell::present_window(std::string_view label) { return !label.empty() && present_window_impl(label); }

void Shell::pick_folder(std::string_view title, PickDone done) {
  if (done) pick_folder_impl(title, std::move(done));
}

void Shell::reveal(const RevealRequest& request) {
  if (request.uri.empty() && request.fallback_argv.empty()) return;
  reveal_impl(request);
}

Status Shell::set_window_icons(IconPictures pngs) {
  if (pngs.empty()) return Status::Fail(kIconNotDecoded);
  return set_window_icons_impl(pngs);
}

void Shell::set_served_folders(ServedFolders folders) { set_served_folders_impl(std::move(folders)); }

std::string Shell::file_url(std::string_view absolute_path) { return file_url_impl(absolute_path); }

std::string command_not_found_text(std::string_view name) {
  // The name is whatever the page sent: only its start is shown, cut on a
  // character boundary, and control characters are written as \u escapes so
  // that a NUL cannot end the text early on its way to the page.
  std::size_t cut = name.size();
  if (cut > kShownNameBytes) {
    cut = kShownNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  }
  std::string text = "Command ";
  for (unsigned char c : name.substr(0, cut)) {
    if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      text += escape;
    } else {
      text += static_cast<char>(c);
    }
  }
  if (cut < name.size()) text += "\u2026";  // an ellipsis
  return text + " not found";
}

}  // namespace tavro::shell
