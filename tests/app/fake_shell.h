#pragma once
// FakeShell: records what the program asks of the shell. Work for the main
// thread runs at once on the calling thread; tasks run on a real thread so
// the dispatcher's task path is exercised as it is.

#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/shell.h"

namespace tavro::app {

class FakeShell : public shell::Shell {
 public:
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<int> exits;
  std::vector<std::filesystem::path> restarts;
  std::vector<shell::WindowSpec> shown;
  std::vector<std::string> presented;
  std::vector<shell::RevealRequest> revealed;
  std::vector<std::string> windows{"main"};
  std::optional<std::string> show_error;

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
    changed.notify_all();
  }
  std::optional<std::string> show_window_impl(const shell::WindowSpec& spec) override {
    std::lock_guard lock(mutex);
    if (show_error) return show_error;
    shown.push_back(spec);
    if (std::find(windows.begin(), windows.end(), spec.label) == windows.end()) windows.push_back(spec.label);
    return std::nullopt;
  }
  bool present_window_impl(std::string_view label) override {
    std::lock_guard lock(mutex);
    presented.emplace_back(label);
    return std::find(windows.begin(), windows.end(), label) != windows.end();
  }
  std::optional<std::string> pick_folder_impl(std::string_view) override { return std::nullopt; }
  void reveal_impl(const shell::RevealRequest& request) override {
    std::lock_guard lock(mutex);
    revealed.push_back(request);
  }
  bool set_window_icons_impl(std::span<const std::uint8_t>) override { return true; }
  void set_file_folders_impl(std::vector<std::filesystem::path>) override {}
  std::string file_url_impl(std::string_view path) override { return "http://127.0.0.1:1/t" + std::string(path); }
};

// A reply that stores its one answer.
struct Answer {
  std::mutex mutex;
  std::condition_variable done;
  int count = 0;
  bool ok = false;
  std::string text;
};

class AnswerSink : public shell::ReplySink {
 public:
  explicit AnswerSink(std::shared_ptr<Answer> a) : a_(std::move(a)) {}
  void send_value(std::string json) override { put(true, std::move(json)); }
  void send_error(std::string text) override { put(false, std::move(text)); }

 private:
  void put(bool ok, std::string text) {
    std::lock_guard lock(a_->mutex);
    ++a_->count;
    a_->ok = ok;
    a_->text = std::move(text);
    a_->done.notify_all();
  }
  std::shared_ptr<Answer> a_;
};

}  // namespace tavro::app
