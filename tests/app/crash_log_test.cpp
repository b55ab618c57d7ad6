// The crash log: its text, the backtrace cut, and the command that hands it
// out once, in real files in a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/crash_log.h"
#include "app/utf8_text.h"
#include "fixtures/temp_folder.h"
#include "guard/panic.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

namespace fs = std::filesystem;

using fixtures::TempFolder;

TEST(CrashLog, Text) {
  struct Row {
    const char* name;
    guard::PanicInfo info;
    std::string text;
  };
  // The thread name never shows. With a message, the location is followed by ":\n", the message
  // and a newline; without one, the location is followed only by a newline. An empty backtrace
  // leaves the final newline in place. Each broken sequence becomes one U+FFFD (EF BF BD):
  // "\xC3\x28" becomes one replacement then "(", because 0x28 cannot continue a sequence.
  const Row rows[] = {
      {"with message", {"main", "src/a.cpp:10:5", "bad state", "0: f\n1: g"},
       "TAVRO Books native code failed: panicked at src/a.cpp:10:5:\nbad state\n0: f\n1: g"},
      {"without message", {"main", "src/a.cpp:10:5", "", "0: f"},
       "TAVRO Books native code failed: panicked at src/a.cpp:10:5\n0: f"},
      {"empty backtrace", {"main", "x:1:1", "m", ""}, "TAVRO Books native code failed: panicked at x:1:1:\nm\n"},
      {"broken bytes in the message", {"main", "x:1:1", "bad \xC3\x28 \xFF", "0: f"},
       "TAVRO Books native code failed: panicked at x:1:1:\nbad \xEF\xBF\xBD( \xEF\xBF\xBD\n0: f"},
      {"broken bytes in location and backtrace", {"main", "\xE2\x82:1:1", "", "0: \xF0\x9F"},
       "TAVRO Books native code failed: panicked at \xEF\xBF\xBD:1:1\n0: \xEF\xBF\xBD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(crash_log_text(row.info), row.text);
  }
}

TEST(CrashLog, BacktraceCutToCharactersNotBytes) {
  std::string backtrace;
  // Each "aé" is 2 characters and 3 bytes, so the loop builds 2000 characters in 3000 bytes.
  for (int i = 0; i < 1000; ++i) backtrace += "a\xC3\xA9";  // 2000 characters, 3000 bytes
  guard::PanicInfo info{"t", "f:1:1", "", backtrace};
  std::string text = crash_log_text(info);
  std::string head = std::string(kCrashLabel) + "panicked at f:1:1\n";
  ASSERT_EQ(text.substr(0, head.size()), head);
  std::string cut = text.substr(head.size());
  // 1800 bytes are 600 pairs, i.e. 1200 characters, so the backtrace is cut by character count;
  // the validity check shows no "é" was split.
  EXPECT_EQ(cut.size(), 1800u);  // 600 times "a" and "é"
  EXPECT_TRUE(text::is_valid_utf8(cut));
  EXPECT_EQ(cut, backtrace.substr(0, 1800));
}

TEST(CrashLog, HookWritesFileThenRunsPreviousHook) {
  TempFolder folder;
  fs::path log = folder.path() / kCrashLogName;
  std::vector<std::string> previous_saw;
  // The hook is global, so it is saved here and put back afterwards to keep other tests
  // unaffected.
  guard::PanicHook saved = guard::current_panic_hook();
  guard::set_panic_hook([&](const guard::PanicInfo& info) { previous_saw.push_back(info.message); });
  install_crash_log_hook(log);
  // A panic inside run_guarded gives false instead of leaving the test.
  EXPECT_FALSE(guard::run_guarded([] { throw guard::Panic("first"); }));
  EXPECT_FALSE(guard::run_guarded([] { throw guard::Panic("second"); }));
  guard::set_panic_hook(saved);

  EXPECT_EQ(previous_saw, (std::vector<std::string>{"first", "second"}));
  std::string text = fixtures::read_text(log).value_or("");
  std::string head = std::string(kCrashLabel) + "panicked at ";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_NE(text.find("crash_log_test.cpp:"), std::string::npos);
  // The place reads from the top of the sources, wherever they were built.
  EXPECT_NE(text.find("panicked at ./tests/app/crash_log_test.cpp:"), std::string::npos) << text;
  // Each panic rewrites the file: the second panic's text is there and the first one's is gone.
  EXPECT_NE(text.find(":\nsecond\n"), std::string::npos);  // the last panic wins
  EXPECT_EQ(text.find("first"), std::string::npos);
  EXPECT_NE(text.back(), '\n');
}

TEST(CrashLog, HookIntoMissingFolderIsDropped) {
  // The data folder could not be made: the write fails quietly, makes no
  // folder, and the panic still reaches the previous hook.
  TempFolder folder;
  fs::path missing = folder.path() / "gone";
  std::vector<std::string> previous_saw;
  guard::PanicHook saved = guard::current_panic_hook();
  guard::set_panic_hook([&](const guard::PanicInfo& info) { previous_saw.push_back(info.message); });
  install_crash_log_hook(missing / kCrashLogName);
  EXPECT_FALSE(guard::run_guarded([] { throw guard::Panic("lost log"); }));
  guard::set_panic_hook(saved);
  EXPECT_EQ(previous_saw, std::vector<std::string>{"lost log"});
  // The hook does not create the missing folder.
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(take_crash_log(missing / kCrashLogName), "");
}

TEST(CrashNative, Replies) {
  std::string long_log;
  for (int i = 0; i < 2000; ++i) long_log += "\xE2\x82\xAC";  // 2000 characters of 3 bytes
  struct Row {
    const char* name;
    std::optional<std::string> content;  // nothing: no file
    std::string first_reply;
    bool file_kept;
  };
  // A readable log is handed out and removed. An empty file, invalid UTF-8 or an overlong encoding
  // (C0 AF) is answered with "" and kept. 2000 three-byte characters are cut to 1500 characters,
  // i.e. 4500 bytes.
  const Row rows[] = {
      {"log present", "TAVRO Books native code failed: panicked at a:1:1\nbt", "TAVRO Books native code failed: panicked at a:1:1\nbt", false},
      {"no file", std::nullopt, "", false},
      {"empty file stays", "", "", true},
      {"invalid UTF-8 stays", std::string("bad \xC3\x28 bytes"), "", true},
      {"overlong encoding stays", std::string("\xC0\xAF"), "", true},
      {"long log cut to 1500 characters", long_log, long_log.substr(0, 4500), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh folder, so no row sees another row's file.
    TempFolder folder;
    fs::path log = folder.path() / kCrashLogName;
    if (row.content) fixtures::write_file(log, *row.content);
    EXPECT_EQ(take_crash_log(log), row.first_reply);
    EXPECT_EQ(fs::exists(log), row.file_kept);
    // A second call finds nothing new to hand out.
    EXPECT_EQ(take_crash_log(log), row.file_kept ? row.first_reply : "");
  }
  // Without a log path there is nothing to read, and the reply is empty.
  EXPECT_EQ(take_crash_log(std::nullopt), "");
}

TEST(CrashNative, FolderInPlaceOfFileIsNotRead) {
  TempFolder folder;
  fs::path log = folder.path() / kCrashLogName;
  fs::create_directories(log);
  // A folder at the log path is neither read nor removed.
  EXPECT_EQ(take_crash_log(log), "");
  EXPECT_TRUE(fs::is_directory(log));
}

TEST(Utf8, PrefixAndValidity) {
  struct Row {
    const char* name;
    std::string text;
    std::size_t count;
    std::string prefix;
    bool valid;
  };
  // utf8_prefix counts characters and counts a broken byte, a surrogate or a cut-off sequence as
  // one, so a prefix can hold bytes that is_valid_utf8 rejects; a count past the end gives the
  // whole text.
  const Row rows[] = {
      {"ascii", "abcdef", 3, "abc", true},
      {"two-byte", "\xC3\xA9\xC3\xA9", 1, "\xC3\xA9", true},
      {"four-byte", "\xF0\x9F\x93\x9A" "x", 1, "\xF0\x9F\x93\x9A", true},
      {"count past end", "ab", 10, "ab", true},
      {"broken byte counts as one", "\xFFxy", 2, "\xFFx", false},
      {"surrogate", "\xED\xA0\x80", 3, "\xED\xA0\x80", false},
      {"truncated sequence counts as one", "\xE2\x82" "x", 1, "\xE2\x82", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(utf8_prefix(row.text, row.count), row.prefix);
    EXPECT_EQ(text::is_valid_utf8(row.text), row.valid);
  }
}

}  // namespace
}  // namespace tavro::app
