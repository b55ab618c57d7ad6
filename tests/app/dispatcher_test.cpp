// The dispatcher through a fake shell: names, argument kinds and their error
// texts, the order needs are taken in, task commands, one answer per call.

#include <gtest/gtest.h>

#include "app/dispatcher.h"
#include "app/shell_commands.h"
#include "fake_shell.h"
#include "json/reader.h"
#include "library/library_state.h"
#include "guard/panic.h"

namespace tavro::app {
namespace {

// The answer is shared with the reply's sink, which fills it in whenever the command answers.
struct Call {
  bool handled = false;
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();

  // Waits for the task path too.
  void wait() { answer->wait(); }
};

Call call(FakeShell& shell, std::string_view name, std::string_view args) {
  Call c;
  // The environment has no library state, so only commands that need none can succeed through this
  // helper.
  CommandEnv env{&shell, nullptr};
  c.handled = dispatch_command(env, name, args, shell::Reply(std::make_unique<AnswerSink>(c.answer)));
  // An unhandled name never gets an answer, so waiting only when the command was handled keeps the
  // helper from blocking for ever.
  if (c.handled) c.wait();
  return c;
}

TEST(Dispatcher, NamesAreExactBytes) {
  struct Row {
    const char* name;
    std::string command;
    bool known;
  };
  // Lookup compares exact bytes: case, blanks, a one-character difference either way, a prefix, or
  // a trailing NUL (a 5-byte string) all fail.
  const Row rows[] = {
      {"quit", "quit", true},
      {"media_base", "media_base", true},
      {"storage_places (longest)", "storage_places", true},
      {"crash_native", "crash_native", true},
      {"upper case letter", "Quit", false},
      {"trailing blank", "quit ", false},
      {"leading blank", " quit", false},
      {"empty", "", false},
      {"too short", "qui", false},
      {"too long", "storage_places_", false},
      {"embedded NUL", std::string("quit\0", 5), false},
      {"near miss", "libraries", false},
      {"prefix of a command", "storage_place", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Command* found = find_command(row.command);
    EXPECT_EQ(found != nullptr, row.known);
    if (found) {
      EXPECT_EQ(found->name, row.command);
    }
  }
}

// The program's own commands answer without a library state; all but
// manual_open answer before the dispatcher returns, manual_open only once
// its task has run.
TEST(Dispatcher, ShellCommandsAnswerAtOnceOrFromTheirTask) {
  // Holds spawned tasks back, so an answer given at once tells itself apart.
  class HoldingShell : public FakeShell {
   public:
    std::vector<std::function<void()>> held;

   protected:
    // Tasks are stored instead of run, so an answer seen before they run can only have come
    // straight from the dispatcher.
    void spawn_impl(std::function<void()> task) override { held.push_back(std::move(task)); }
  };
  struct Row {
    const char* name;
    const char* args;
    bool at_once;
  };
  const Row rows[] = {
      {"quit", "{}", true},         {"reveal", R"({"path":"/m/a.mp3"})", true},
      {"storage_places", "{}", true}, {"media_base", "{}", true},
      {"manual_open", "{}", false}, {"crash_native", "{}", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HoldingShell shell;
    auto answer = std::make_shared<Answer>();
    CommandEnv env{&shell, nullptr};
    ASSERT_TRUE(dispatch_command(env, row.name, row.args, shell::Reply(std::make_unique<AnswerSink>(answer))));
    EXPECT_EQ(answer->count, row.at_once ? 1 : 0);
    EXPECT_EQ(shell.held.size(), row.at_once ? 0u : 1u);
    // Running the held tasks must bring the count to exactly one, whether the answer came at once
    // or from the task.
    for (auto& task : shell.held) task();
    EXPECT_EQ(answer->count, 1);
    EXPECT_TRUE(answer->ok) << answer->text;
  }
}

TEST(Dispatcher, UnknownNameIsLeftToTheShell) {
  FakeShell shell;
  Call c = call(shell, "Quit", "{}");
  // The dispatcher does not answer an unknown name; the shell replies with this text. Quit did not
  // run, although the name differs only in case.
  EXPECT_FALSE(c.handled);
  EXPECT_TRUE(shell.exits.empty());
  EXPECT_EQ(shell::command_not_found_text("Quit"), "Command Quit not found");
}

TEST(Dispatcher, NotFoundTextShowsTheNameShortAndWhole) {
  const std::string ten_mb(10 * 1024 * 1024, 'a');
  // 63 ASCII bytes, then a 3-byte character across the cut.
  const std::string across = std::string(63, 'b') + "\xE2\x82\xAC" + "tail";
  struct Row {
    const char* name;
    std::string given;
    std::string text;
  };
  const Row rows[] = {
      {"plain", "libraries", "Command libraries not found"},
      {"NUL inside", std::string("quit\0 please", 12), "Command quit\\u0000 please not found"},
      {"other control characters", "a\tb\x7f", "Command a\\u0009b\\u007f not found"},
      {"exactly the shown length", std::string(64, 'c'), "Command " + std::string(64, 'c') + " not found"},
      {"ten megabytes", ten_mb, "Command " + std::string(64, 'a') + "\xE2\x80\xA6 not found"},
      {"cut never splits a character", across, "Command " + std::string(63, 'b') + "\xE2\x80\xA6 not found"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shell::command_not_found_text(row.given), row.text);
  }
}

TEST(Dispatcher, RevealArguments) {
  struct Row {
    const char* name;
    const char* args;
    bool ok;
    std::string text;
    std::size_t reveals;
  };
  // Extra keys are ignored; a value that is not an object reports the key as missing; unreadable
  // JSON gives the parser's text; a NUL inside the path is rejected.
  const Row rows[] = {
      {"path given", R"({"path":"/m/a b.mp3"})", true, "null", 1},
      {"further key ignored", R"({"path":"/m/x","other":1})", true, "null", 1},
      {"key missing", R"({"pth":"/m/x"})", false, "invalid argument `path` of command `reveal`: the key is missing", 0},
      {"null for text", R"({"path":null})", false,
       "invalid argument `path` of command `reveal`: found null, expected a string", 0},
      {"number for text", R"({"path":5})", false,
       "invalid argument `path` of command `reveal`: found integer 5, expected a string", 0},
      {"not an object", R"(["/m/x"])", false, "invalid argument `path` of command `reveal`: the key is missing", 0},
      {"not JSON", "{", false,
       "invalid arguments of command `reveal`: the arguments could not be read (EOF while parsing an object at "
       "line 1 column 1)",
       0},
      {"NUL in the path", R"({"path":"/m/x\u0000/etc"})", false,
       "invalid argument `path` of command `reveal`: a path may not hold a NUL character", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeShell shell;
    Call c = call(shell, "reveal", row.args);
    ASSERT_TRUE(c.handled);
    EXPECT_EQ(c.answer->count, 1);
    EXPECT_EQ(c.answer->ok, row.ok);
    EXPECT_EQ(c.answer->text, row.text);
    // The shell is asked to reveal only when the arguments were accepted.
    EXPECT_EQ(shell.revealed.size(), row.reveals);
  }
}

TEST(Dispatcher, ArgumentKinds) {
  const ArgSpec specs[] = {{"path", ArgKind::kText}, {"dur", ArgKind::kNumber}, {"port", ArgKind::kU16},
                           {"on", ArgKind::kFlag},   {"p", ArgKind::kAny}};
  struct Row {
    const char* name;
    const char* json;
    std::string error;
  };
  const char* kPrefix = "invalid argument ";
  // A number accepts integers and floats but not digits in a string. A port accepts only integers
  // from 0 to 65535, so 80.0 fails. A flag accepts only booleans. "Any" accepts null or an array,
  // but its key must still be present.
  const Row rows[] = {
      {"all good", R"({"path":"x","dur":1.5,"port":8080,"on":true,"p":{"t":1}})", ""},
      {"integer is a number", R"({"path":"x","dur":12,"port":0,"on":false,"p":null})", ""},
      {"highest port", R"({"path":"x","dur":-1e300,"port":65535,"on":false,"p":[1]})", ""},
      {"number as digits", R"({"path":"x","dur":"12","port":1,"on":true,"p":1})",
       "`dur` of command `t`: found a string, expected a number"},
      {"port too big", R"({"path":"x","dur":1,"port":70000,"on":true,"p":1})",
       "`port` of command `t`: found integer 70000, expected an integer from 0 to 65535"},
      {"port negative", R"({"path":"x","dur":1,"port":-1,"on":true,"p":1})",
       "`port` of command `t`: found integer -1, expected an integer from 0 to 65535"},
      {"port as float", R"({"path":"x","dur":1,"port":80.0,"on":true,"p":1})",
       "`port` of command `t`: found a floating-point number, expected an integer from 0 to 65535"},
      {"flag as number", R"({"path":"x","dur":1,"port":1,"on":1,"p":1})",
       "`on` of command `t`: found integer 1, expected a boolean"},
      {"flag null", R"({"path":"x","dur":1,"port":1,"on":null,"p":1})",
       "`on` of command `t`: found null, expected a boolean"},
      {"any still needs its key", R"({"path":"x","dur":1,"port":1,"on":true})", "`p` of command `t`: the key is missing"},
      {"first failure in table order wins", R"({"dur":"no","port":-5})", "`path` of command `t`: the key is missing"},
      {"text as object", R"({"path":{},"dur":1,"port":1,"on":true,"p":1})",
       "`path` of command `t`: found an object, expected a string"},
      {"text as array", R"({"path":[],"dur":1,"port":1,"on":true,"p":1})",
       "`path` of command `t`: found an array, expected a string"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto parsed = json::parse_value(row.json);
    ASSERT_TRUE(parsed.ok());
    Result<Args> taken = take_args("t", specs, *parsed);
    EXPECT_EQ(taken.ok() ? "" : taken.error().message, row.error.empty() ? "" : kPrefix + row.error);
    if (row.error.empty()) {
      ASSERT_TRUE(taken.ok());
      ASSERT_EQ(taken->size(), 5u);
      EXPECT_EQ(taken->text(0), "x");
      // The taken value equals the parsed one, so "any" hands the JSON through unchanged.
      EXPECT_EQ(taken->any(4), *parsed->find("p"));
    }
  }
  auto parsed = json::parse_value(R"({"path":"é","dur":2,"port":443,"on":true,"p":null})");
  Result<Args> taken = take_args("t", specs, *parsed);
  ASSERT_TRUE(taken.ok()) << taken.error().message;
  // Accessors are read by spec index; the integer 2 comes back as the double 2.0.
  EXPECT_EQ(taken->number(1), 2.0);
  EXPECT_EQ(taken->u16(2), 443);
  EXPECT_TRUE(taken->flag(3));
  EXPECT_TRUE(taken->any(4).is_null());
}

TEST(Dispatcher, NeedsAreTakenInOrder) {
  // A row that needs the state and two arguments, with a body that echoes them.
  static constexpr ArgSpec kArgs[] = {{"id", ArgKind::kText}, {"dur", ArgKind::kNumber}};
  const Command command{.name = "probe_state",
                        .args = kArgs,
                        .needs_state = true,
                        .runs = Runs::kNow,
                        .body = [](const CommandEnv&, const Args& args) {
                          // The id is put in quotes without escaping, which is enough for the
                          // plain "a" used below.
                          return Outcome::value("\"" + args.text(0) + "\"");
                        }};
  FakeShell shell;
  // A state built from an empty path is enough, because this body never uses it.
  auto state = std::make_shared<library::LibraryState>(std::filesystem::path());
  struct Row {
    const char* name;
    bool with_state;
    const char* args;
    bool ok;
    std::string text;
  };
  // The missing state is reported before any argument is looked at, even when the arguments are
  // bad; after that, the arguments are checked in table order.
  const Row rows[] = {
      {"state missing comes before arguments", false, "{}", false, "state not managed for command `probe_state`"},
      {"state missing with good arguments", false, R"({"id":"a","dur":1})", false,
       "state not managed for command `probe_state`"},
      {"then the first argument", true, R"({"dur":"x"})", false,
       "invalid argument `id` of command `probe_state`: the key is missing"},
      {"then the second", true, R"({"id":"a","dur":"x"})", false,
       "invalid argument `dur` of command `probe_state`: found a string, expected a number"},
      {"all there", true, R"({"id":"a","dur":1})", true, "\"a\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CommandEnv env{&shell, row.with_state ? state : nullptr};
    Outcome outcome = run_command(command, env, row.args);
    EXPECT_EQ(outcome.ok, row.ok);
    EXPECT_EQ(outcome.text, row.text);
  }
}

TEST(Dispatcher, QuitAsksForExitZeroAndRepliesNull) {
  FakeShell shell;
  Call c = call(shell, "quit", "{}");
  ASSERT_TRUE(c.handled);
  EXPECT_TRUE(c.answer->ok);
  EXPECT_EQ(c.answer->text, "null");
  // Quit only asks the shell to exit with code 0; this fake shell records the request instead of
  // exiting.
  EXPECT_EQ(shell.exits, std::vector<int>{0});
}

TEST(Dispatcher, MediaBaseIsEmptyText) {
  FakeShell shell;
  // Extra arguments are ignored; the reply is always the empty JSON string.
  Call c = call(shell, "media_base", "{\"ignored\":true}");
  EXPECT_TRUE(c.answer->ok);
  EXPECT_EQ(c.answer->text, "\"\"");
}

TEST(Dispatcher, ManualOpenRunsAsTask) {
  FakeShell shell;
  Call first = call(shell, "manual_open", "{}");
  ASSERT_TRUE(first.handled);
  EXPECT_TRUE(first.answer->ok);
  EXPECT_EQ(first.answer->text, "null");
  ASSERT_EQ(shell.shown.size(), 1u);
  const shell::WindowSpec& spec = shell.shown[0];
  EXPECT_EQ(spec.label, "manual");
  EXPECT_EQ(spec.url, "manual/index.html");
  EXPECT_EQ(spec.title, "TAVRO Books - User Manual");
  EXPECT_EQ(std::make_pair(spec.width, spec.height), std::make_pair(1240, 900));
  EXPECT_EQ(std::make_pair(spec.min_width, spec.min_height), std::make_pair(420, 320));

  // Showing the window now fails, and the shell's text becomes the rejection, still given exactly
  // once.
  shell.show_error = "the window could not be shown";
  Call failed = call(shell, "manual_open", "{}");
  EXPECT_FALSE(failed.answer->ok);
  EXPECT_EQ(failed.answer->text, "the window could not be shown");
  EXPECT_EQ(failed.answer->count, 1);
}

TEST(Dispatcher, BodyThatFailsStillAnswersOnce) {
  // A task whose shell work panics: the call is rejected, once.
  class ThrowingShell : public FakeShell {
   protected:
    // Throwing from the hop onto the main loop inside manual_open's task; the dispatcher must
    // still turn this into exactly one rejection.
    void run_on_main_impl(std::function<void()>) override { throw std::runtime_error("main loop gone"); }
  };
  ThrowingShell shell;
  auto previous = guard::current_panic_hook();
  guard::set_panic_hook(nullptr);
  Call c = call(shell, "manual_open", "{}");
  guard::set_panic_hook(previous);
  EXPECT_FALSE(c.answer->ok);
  EXPECT_EQ(c.answer->count, 1);
}

}  // namespace
}  // namespace tavro::app
