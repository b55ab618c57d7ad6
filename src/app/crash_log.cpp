#include "app/crash_log.h"

#include <fstream>
#include <mutex>

#include "app/utf8_text.h"
#include "base/no_destructor.h"
#include "base/file_bytes.h"
#include "text/unicode.h"

namespace tavro::app {
namespace fs = std::filesystem;
namespace {

struct PathSlot {
  std::once_flag once;
  std::optional<fs::path> path;
};

// Never destroyed: a detached thread may panic while the process ends.
PathSlot& slot() {
  static NoDestructor<PathSlot> s;
  return *s;
}

}  // namespace

void set_crash_log_path(const fs::path& path) {
  std::call_once(slot().once, [&] { slot().path = path; });
}

std::optional<fs::path> crash_log_path() { return slot().path; }

std::string crash_log_text(const guard::PanicInfo& info) {
  // An exception's text may hold any bytes; a log that is not UTF-8 could
  // never be handed out and would stay on disk for good.
  std::string text = kCrashLabel;
  text += "panicked at " + text::to_valid_utf8(info.location);
  if (!info.message.empty()) text += ":\n" + text::to_valid_utf8(info.message);
  text += '\n';
  text += utf8_prefix(text::to_valid_utf8(info.backtrace), kBacktraceChars);
  return text;
}

void write_crash_log(const fs::path& path, const guard::PanicInfo& info) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return;
  std::string text = crash_log_text(info);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void install_crash_log_hook(const fs::path& path) {
  guard::PanicHook previous = guard::current_panic_hook();
  guard::set_panic_hook([path, previous](const guard::PanicInfo& info) {
    write_crash_log(path, info);
    if (previous) previous(info);
  });
}

std::string take_crash_log(const std::optional<fs::path>& path) {
  if (!path) return "";
  std::optional<std::string> text = tavro::read_file_bytes(*path);
  if (!text || !text::is_valid_utf8(*text)) return "";
  std::error_code ec;
  if (!text->empty()) fs::remove(*path, ec);
  return std::string(utf8_prefix(*text, kCrashReplyChars));
}

}  // namespace tavro::app
