#pragma once
// LibraryFixture: a temporary data folder with a LibraryState loaded from it,
// a fake shell, and calls through the real dispatcher. Audio files are made
// by ffmpeg, so the scanner and the probe read real MP3 files.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "fake_shell.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tone_mp3.h"
#include "fixtures/wait.h"
#include "json/reader.h"
#include "json/writer.h"
#include "library/library_state.h"

namespace tavro::app::testing {

using fixtures::TempFolder;
using fixtures::make_mp3;

struct Result {
  bool handled = false;
  bool ok = false;
  std::string text;
  // The answer as a JSON value (null when it is not JSON).
  json::Value value() const {
    auto parsed = json::parse_value(text);
    return parsed ? *parsed : json::Value();
  }
};

// `text` as a JSON string.
inline std::string json_text(std::string_view text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

inline Result call_with(const CommandEnv& env, std::string_view name, std::string_view args) {
  auto answer = std::make_shared<Answer>();
  Result r;
  r.handled = dispatch_command(env, name, args, shell::Reply(std::make_unique<AnswerSink>(answer)));
  if (!r.handled) return r;
  answer->wait();
  std::lock_guard lock(answer->mutex);
  EXPECT_EQ(answer->count, 1) << name;
  r.ok = answer->ok;
  r.text = answer->text;
  return r;
}

class LibraryFixture {
 public:
  // `data_name`: the data folder's name inside the temporary folder, as
  // bytes (a home folder named in Latin-1 is one such name).
  explicit LibraryFixture(std::string data_name = "data") : data_name_(std::move(data_name)) {
    std::filesystem::create_directories(data());
    state_ = library::load_library_state(data());
  }

  std::filesystem::path data() const { return tmp_ / data_name_; }
  std::filesystem::path path(std::string_view name) const { return tmp_ / name; }
  library::LibraryState& state() { return *state_; }
  std::shared_ptr<library::LibraryState> shared() { return state_; }
  FakeShell& shell() { return shell_; }
  CommandEnv env() { return CommandEnv{&shell_, state_}; }

  Result call(std::string_view name, std::string_view args = "{}") { return call_with(env(), name, args); }

  // Waits (through scan_state) until a rescan after `rev` has finished.
  json::Value wait_for_rev_above(std::uint64_t rev) {
    return fixtures::wait_for_rescan([this] { return call("scan_state").value(); }, rev);
  }

 private:
  TempFolder tmp_;
  std::string data_name_;
  std::shared_ptr<library::LibraryState> state_;
  FakeShell shell_;
};

}  // namespace tavro::app::testing
