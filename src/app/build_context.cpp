/*
 * Builds the application context from the constants of base/product.h and runs such a build on a
 * thread of its own with a larger stack. parse_version checks the version text first, and
 * build_context throws guard::Panic when it does not parse, so no context carries an unreadable
 * version. build_on_context_thread waits for its thread and ends the process with code 101 when
 * the thread cannot be made or no context comes back.
 */
#include "app/build_context.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <system_error>

#include "app/window_events.h"
#include "guard/guarded_thread.h"
#include "guard/panic.h"

namespace tavro::app {

// Reads exactly three dot-separated decimal parts. For example, "1.2.3" gives {1, 2, 3}; "1.2"
// fails at the missing second dot; "1.2.3x" fails on the leftover text; a part beyond the range of
// int fails through the error from from_chars.
std::optional<shell::SemanticVersion> parse_version(std::string_view text) {
  int parts[3];
  const char* p = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (p == end || *p != '.') return std::nullopt;
      ++p;
    }
    // std::from_chars for int accepts a leading minus, so this digit test is what refuses "-1" and
    // empty parts such as "1..3".
    if (p == end || *p < '0' || *p > '9') return std::nullopt;
    auto [next, ec] = std::from_chars(p, end, parts[i]);
    if (ec != std::errc()) return std::nullopt;
    p = next;
  }
  // Text after the third part, such as a suffix, refuses the whole version.
  if (p != end) return std::nullopt;
  return shell::SemanticVersion{parts[0], parts[1], parts[2]};
}

shell::AppContext build_context(shell::AssetSet assets) {
  auto version = parse_version(kVersion);
  // The version is checked before anything is filled in, so a bad constant stops the build at
  // once.
  if (!version) throw guard::Panic("the version text does not parse");
  shell::AppContext context;
  context.product_name = kProductName;
  context.version = kVersion;
  context.identifier = kIdentifier;
  context.main_window = kMainWindow;
  context.origin = {"tavro", "localhost"};
  context.windows.push_back({context.main_window, "index.html", kProductName, 1180, 780, 360, 560});
  context.assets = assets;
  context.local_file_scope = "**";
  context.permissions = shell::build_page_grant(context.main_window);
  context.updater.endpoints = {kUpdateEndpoint};
  context.updater.public_key = kUpdatePublicKey;
  context.updater.install_mode = "passive";
  // The package takes the parsed version, which is why the check above must succeed first.
  context.package = {kProductName, *version, "Norvane Labs", "TAVRO Books - audiobook player", "tavro-books"};
  context.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.ico",
                        "icons/icon.png"};
  return context;
}

shell::AppContext build_on_context_thread(const std::function<shell::AppContext()>& build) {
  std::optional<shell::AppContext> result;
  // Only a std::system_error from making the thread is caught here. fflush(nullptr) pushes
  // buffered output out, because _exit ends the process without flushing stdio or running
  // destructors.
  auto start = [&] {
    try {
      return guard::start_guarded_thread("context", {.stack_size = kContextStack}, [&] { result.emplace(build()); });
    } catch (const std::system_error&) {
      std::fputs("unable to create thread with 8MiB stack\n", stderr);
      std::fflush(nullptr);
      ::_exit(101);
    }
  };
  // join() makes the write to `result`, a local captured by reference, complete before it is read
  // below.
  start().join();
  // An empty `result` means the thread ended without storing a context.
  if (!result) {
    std::fputs("the generated application context failed during creation\n", stderr);
    std::fflush(nullptr);
    ::_exit(101);
  }
  return std::move(*result);
}

}  // namespace tavro::app
