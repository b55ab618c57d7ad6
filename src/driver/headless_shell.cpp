#include "driver/headless_shell.h"

#include <cstdlib>

#include "shell/task_pool.h"

namespace tavro::driver {

void HeadlessShell::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(work));
  wake_.notify_all();
}

void HeadlessShell::input_ended() {
  std::lock_guard lock(mutex_);
  input_ended_ = true;
  wake_.notify_all();
}

void HeadlessShell::call_started() {
  std::lock_guard lock(mutex_);
  ++unanswered_;
}

void HeadlessShell::call_answered() {
  std::lock_guard lock(mutex_);
  // The count stops at zero, so an answer with no matching start cannot wrap the unsigned counter.
  if (unanswered_ > 0) --unanswered_;
  wake_.notify_all();
}

int HeadlessShell::run_main_loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      // Wakes for queued work, for an exit, or when the input is over and no call is still open.
      wake_.wait(lock, [this] {
        return !queue_.empty() || exit_code_ || (input_ended_ && unanswered_ == 0);
      });
      // An exit request wins over work still queued, as a closing window would.
      if (exit_code_) return *exit_code_;
      // The queue is empty, so this wait ended because the input finished with nothing left to
      // answer; that normal end gives code 0.
      if (queue_.empty()) return 0;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // The work runs outside the lock, so it may post more work or answer calls itself; a throw is
    // reported and the loop goes on.
    guard::run_guarded([&] { work(); });
  }
}

void HeadlessShell::emit_impl(std::string_view, std::string_view) {}

void HeadlessShell::request_exit_impl(int code) {
  std::lock_guard lock(mutex_);
  // The first code asked for is kept; later requests only wake the loop.
  if (!exit_code_) exit_code_ = code;
  wake_.notify_all();
}

void HeadlessShell::restart_impl(const std::filesystem::path& program) {
  std::lock_guard lock(mutex_);
  if (!restart_) restart_ = program;
  // A restart ends the loop with 0 unless an exit code was already set, and only the first program
  // asked for is kept.
  if (!exit_code_) exit_code_ = 0;
  wake_.notify_all();
}

std::optional<std::filesystem::path> HeadlessShell::restart_program() const {
  std::lock_guard lock(mutex_);
  return restart_;
}

void HeadlessShell::run_on_main_impl(std::function<void()> work) { post(std::move(work)); }

void HeadlessShell::spawn_impl(std::function<void()> task) { shell::worker_pool().post(std::move(task)); }

Status HeadlessShell::show_window_impl(const shell::WindowSpec&) { return Status::Fail(kNoWindows); }

bool HeadlessShell::present_window_impl(std::string_view) { return false; }

void HeadlessShell::pick_folder_impl(std::string_view, shell::PickDone done) {
  const char* picked = std::getenv(kPickEnv);
  if (!picked || !*picked) return done(std::nullopt);
  done(std::string(picked));
}

// Starting a file manager from a test run would only get in the way.
void HeadlessShell::reveal_impl(const shell::RevealRequest&) {}

Status HeadlessShell::set_window_icons_impl(shell::IconPictures) { return Status::Ok(); }

// Nothing is served without a page.
void HeadlessShell::set_served_folders_impl(shell::ServedFolders) {}

std::string HeadlessShell::file_url_impl(std::string_view absolute_path) {
  // The path is pasted in as it is, with no percent-escaping.
  return "file://" + std::string(absolute_path);
}

}  // namespace tavro::driver
