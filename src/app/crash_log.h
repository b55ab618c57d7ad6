#pragma once
// The crash log: the report of the last panic, kept in crash-native.txt in the
// data folder so that it can be handed to the page after the next start.
// Form: "<label>panicked at <file:line:col>" [":\n<message>"] "\n" <backtrace
// cut to 1200 characters>, no trailing line break, no time stamp.
// Thread rules: the path is set once at start (before threads that panic);
// the hook may run on several threads at once, each write replacing the file.

#include <filesystem>
#include <optional>
#include <string>

#include "guard/panic.h"

namespace tavro::app {

inline constexpr char kCrashLogName[] = "crash-native.txt";
inline constexpr char kCrashLabel[] = "TAVRO Books native code failed: ";
inline constexpr std::size_t kBacktraceChars = 1200;
inline constexpr std::size_t kCrashReplyChars = 1500;

// Sets the path unless one is set already; the first value stays.
void set_crash_log_path(const std::filesystem::path& path);
std::optional<std::filesystem::path> crash_log_path();

std::string crash_log_text(const guard::PanicInfo& info);
// Replaces the file's whole content; a failed write is dropped.
void write_crash_log(const std::filesystem::path& path, const guard::PanicInfo& info);
// Puts a hook in front of the current one: it writes the log, then runs the old hook.
void install_crash_log_hook(const std::filesystem::path& path);

// The command's answer: the log's first 1500 characters, deleting a non-empty
// file it could read; "" when there is no path, no file, or no valid UTF-8.
std::string take_crash_log(const std::optional<std::filesystem::path>& path);

}  // namespace tavro::app
