#pragma once
// FakeShell: records what the program asks of the shell. Work for the main
// thread runs at once on the calling thread; tasks run on a real thread so
// the dispatcher's task path is exercised as it is.

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "fixtures/answer.h"
#include "shell/file_scope.h"
#include "shell/shell.h"

namespace tavro::app {

class FakeShell : public shell::Shell {
 public:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<int> exits;
  std::vector<std::filesystem::path> restarts;
  std::vector<pid_t> restart_threads;  // the thread of each restart, which then waits for good
  std::vector<shell::WindowSpec> shown;
  std::vector<std::string> presented;
  std::vector<shell::RevealRequest> revealed;
  std::vector<std::string> windows{"main"};
  std::optional<std::string> show_error;
  shell::ServedFolders served;
  shell::FileScope scope;  // the file server's real scope over `served`

  template <class Pred>
  bool wait_for(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), pred);
  }

 protected:
  void emit_impl(std::string_view event, std::string_view payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(event, payload);
    changed.notify_all();
  }
  void request_exit_impl(int code) override {
    std::lock_guard lock(mutex);
    exits.push_back(code);
    changed.notify_all();
  }
  void run_on_main_impl(std::function<void()> work) override { work(); }
  void spawn_impl(std::function<void()> task) override { std::thread(std::move(task)).detach(); }
  // The calling task then waits for good, as it would for the new program.
  void restart_impl(const std::filesystem::path& program) override {
    std::lock_guard lock(mutex);
    restarts.push_back(program);
    restart_threads.push_back(::gettid());
    changed.notify_all();
  }
  Status show_window_impl(const shell::WindowSpec& spec) override {
    std::lock_guard lock(mutex);
    if (show_error) return Status::Fail(*show_error);
    shown.push_back(spec);
    if (std::find(windows.begin(), windows.end(), spec.label) == windows.end()) windows.push_back(spec.label);
    return Status::Ok();
  }
  bool present_window_impl(std::string_view label) override {
    std::lock_guard lock(mutex);
    presented.emplace_back(label);
    return std::find(windows.begin(), windows.end(), label) != windows.end();
  }
  void pick_folder_impl(std::string_view, shell::PickDone done) override { done(std::nullopt); }
  void reveal_impl(const shell::RevealRequest& request) override {
    std::lock_guard lock(mutex);
    revealed.push_back(request);
  }
  Status set_window_icons_impl(shell::IconPictures) override { return Status::Ok(); }
  void set_served_folders_impl(shell::ServedFolders folders) override {
    scope.set(folders);
    std::lock_guard lock(mutex);
    served = std::move(folders);
  }
  std::string file_url_impl(std::string_view path) override { return "http://127.0.0.1:1/t" + std::string(path); }
};

using fixtures::Answer;
using fixtures::AnswerSink;

}  // namespace tavro::app
