#include "app/dispatcher.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/cover_command.h"
#include "app/library_commands.h"
#include "app/library_reply.h"
#include "app/list_dirs_command.h"
#include "app/pc_commands.h"
#include "app/progress_commands.h"
#include "app/shell_commands.h"
#include "app/update_commands.h"
#include "json/reader.h"
#include "library/rescan.h"
#include "base/no_destructor.h"
#include "guard/panic.h"
#include "pcclient/process_client.h"
#include "shell/task_pool.h"

namespace tavro::app {
namespace {

constexpr ArgSpec kPathArg[] = {{"path", ArgKind::kPath}};
// A path holding a NUL names no folder: the commands' own "not found" texts.
constexpr ArgSpec kRootPathArg[] = {{"path", ArgKind::kPath, library::kFolderNotFound}};
constexpr ArgSpec kListedPathArg[] = {{"path", ArgKind::kPath, kNoSuchFolder}};
constexpr ArgSpec kIdArg[] = {{"id", ArgKind::kText}};
constexpr ArgSpec kSetDurArgs[] = {{"path", ArgKind::kPath}, {"dur", ArgKind::kNumber}};
constexpr ArgSpec kProgressSetArgs[] = {{"id", ArgKind::kText}, {"p", ArgKind::kAny}};
constexpr ArgSpec kOnArg[] = {{"on", ArgKind::kFlag}};
constexpr ArgSpec kJoinArgs[] = {{"ip", ArgKind::kText}, {"port", ArgKind::kU16}, {"name", ArgKind::kText}};
constexpr ArgSpec kRefreshArg[] = {{"refresh", ArgKind::kFlag}};
constexpr ArgSpec kTvArgs[] = {{"cmd", ArgKind::kText}, {"id", ArgKind::kText}, {"p", ArgKind::kAny}};

constexpr Command kCommands[] = {
    {.name = "quit", .runs = Runs::kNow, .body = quit_command},
    {.name = "reveal", .args = kPathArg, .runs = Runs::kNow, .body = reveal_command},
    {.name = "storage_places", .runs = Runs::kNow, .body = storage_places_command},
    {.name = "media_base", .runs = Runs::kNow, .body = media_base_command},
    {.name = "manual_open", .runs = Runs::kTask, .body = manual_open_command},
    {.name = "crash_native", .runs = Runs::kNow, .body = crash_native_command},
    {.name = "roots", .needs_state = true, .runs = Runs::kNow, .body = roots_command},
    {.name = "rescan", .needs_state = true, .runs = Runs::kNow, .body = rescan_command},
    {.name = "library", .needs_state = true, .runs = Runs::kNow, .body = library_command},
    {.name = "scan_state", .needs_state = true, .runs = Runs::kNow, .body = scan_state_command},
    {.name = "progress_all", .needs_state = true, .runs = Runs::kNow, .body = progress_all_command},
    {.name = "progress_set", .args = kProgressSetArgs, .needs_state = true, .runs = Runs::kNow,
     .body = progress_set_command},
    {.name = "set_dur", .args = kSetDurArgs, .needs_state = true, .runs = Runs::kNow, .body = set_dur_command},
    {.name = "add_root", .args = kRootPathArg, .needs_state = true, .runs = Runs::kNow, .body = add_root_command},
    {.name = "remove_root", .args = kPathArg, .needs_state = true, .runs = Runs::kNow, .body = remove_root_command},
    {.name = "pick_root", .needs_state = true, .runs = Runs::kNow, .body = pick_root_command},
    {.name = "suggest_roots", .runs = Runs::kNow, .body = suggest_roots_command},
    {.name = "import_again", .needs_state = true, .runs = Runs::kNow, .body = import_again_command},
    {.name = "cover", .args = kIdArg, .needs_state = true, .runs = Runs::kTask, .body = cover_command},
    {.name = "list_dirs", .args = kListedPathArg, .runs = Runs::kTask, .body = list_dirs_command},
    {.name = "pc_state", .needs_pc = true, .runs = Runs::kNow, .body = pc_state_command},
    {.name = "pc_auto", .args = kOnArg, .needs_pc = true, .runs = Runs::kNow, .body = pc_auto_command},
    {.name = "pc_forget", .needs_pc = true, .runs = Runs::kNow, .body = pc_forget_command},
    {.name = "pc_find", .needs_pc = true, .runs = Runs::kNetTask, .body = pc_find_command},
    {.name = "pc_join", .args = kJoinArgs, .needs_pc = true, .runs = Runs::kNetTask, .body = pc_join_command},
    {.name = "pc_books", .args = kRefreshArg, .needs_pc = true, .runs = Runs::kNetTask, .body = pc_books_command},
    // Covers come several at a time, one per book the page shows.
    {.name = "pc_cover", .args = kIdArg, .needs_pc = true, .runs = Runs::kNetTask, .body = pc_cover_command,
     .pool_threads = 2},
    // No needs_pc: without a client the call is no fault of the program but
    // a download asked for with no PC joined, which request_download answers
    // with "Join a PC first (SETTINGS > BOOKS FROM THE PC)".
    {.name = "pc_download", .args = kIdArg, .runs = Runs::kNow, .body = pc_download_command},
    {.name = "pc_cancel", .args = kIdArg, .needs_pc = true, .runs = Runs::kNow, .body = pc_cancel_command},
    // Begun now, in the order of the calls; it waits for the download
    // thread and deletes on a pool of its own, two wide, so a removal of
    // another book never waits behind one of the book being fetched.
    {.name = "pc_remove", .args = kIdArg, .needs_pc = true, .runs = Runs::kNowThenPool, .body = pc_remove_command,
     .pool_threads = 2},
    {.name = "pc_sync", .needs_state = true, .needs_pc = true, .runs = Runs::kNetTask, .body = pc_sync_command},
    {.name = "pc_tv", .args = kTvArgs, .needs_state = true, .needs_pc = true, .runs = Runs::kNetTask,
     .body = pc_tv_command},
    {.name = "pc_tv_state", .needs_pc = true, .runs = Runs::kNetTask, .body = pc_tv_state_command},
    {.name = "check_update", .runs = Runs::kTask, .body = check_update_command},
    {.name = "install_update", .runs = Runs::kTask, .body = install_update_command},
};

// A network command's task waits on the blocking pool for as long as the far
// side takes; while all their pools together stay below that pool's width,
// other commands' file work always finds a thread there.
constexpr std::size_t net_pool_threads() {
  std::size_t total = 0;
  for (const Command& command : kCommands) {
    if (command.runs == Runs::kNetTask) total += command.pool_threads;
  }
  return total;
}
static_assert(net_pool_threads() < shell::kBlockingPoolThreads,
              "the network commands' pools together would fill the blocking pool");

constexpr std::size_t name_length(bool longest) {
  std::size_t found = kCommands[0].name.size();
  for (const Command& command : kCommands) {
    found = longest ? std::max(found, command.name.size()) : std::min(found, command.name.size());
  }
  return found;
}

// A name of any other length is unknown without a look at the table.
constexpr std::size_t kShortestName = name_length(false);
constexpr std::size_t kLongestName = name_length(true);

void answer(shell::Reply& reply, Outcome outcome) {
  if (outcome.later) return;
  if (outcome.ok) {
    reply.resolve(std::move(outcome.text));
  } else {
    reply.reject(std::move(outcome.text));
  }
}

// A command's own pool, of the width its row gives. Made on first use and
// never destroyed, like the process-wide pools.
shell::TaskPool& own_pool(const Command& command) {
  const std::string_view name = command.name;
  static std::mutex mutex;
  static NoDestructor<std::map<std::string, std::unique_ptr<shell::TaskPool>, std::less<>>> pools;
  std::lock_guard lock(mutex);
  auto found = pools->find(name);
  if (found == pools->end()) {
    const char* kind = command.runs == Runs::kNetTask ? "net-" : "cmd-";
    auto pool = std::make_unique<shell::TaskPool>(kind + std::string(name), command.pool_threads);
    found = pools->emplace(std::string(name), std::move(pool)).first;
  }
  return *found->second;
}

}  // namespace

const Command* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  for (const Command& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

Outcome run_command(const Command& command, const CommandEnv& env, std::string_view args_json) {
  std::string name(command.name);
  // The shell is always there; only the state can be missing.
  if (command.needs_state && !env.state) {
    return Outcome::error("state not managed for command `" + name + "`");
  }
  auto parsed = json::parse_value(args_json);
  // A command with nothing to take never looks at its arguments.
  if (!parsed && !command.args.empty()) return Outcome::error(unreadable_args_text(name, parsed.error().message));
  json::Value object = parsed ? std::move(parsed.value()) : json::Value(json::Value::Object{});
  Result<Args> taken = take_args(name, command.args, object);
  if (!taken.ok()) return Outcome::error(taken.error().message);
  // Only a call before start-up has made the client finds none: a fault of
  // the program, not of the call.
  if (command.needs_pc && !env.pc) throw guard::Panic(pcclient::kNotStarted);
  return command.body(env, *taken);
}

bool dispatch_command(const CommandEnv& given, std::string_view name, std::string_view args_json,
                      shell::Reply reply) {
  const Command* command = find_command(name);
  if (!command) return false;
  CommandEnv env = given;  // the call's own copy, which may carry its reply
  if (command->runs == Runs::kNow || command->runs == Runs::kNowThenPool) {
    env.reply = reply;
    if (command->runs == Runs::kNowThenPool) env.pool = &own_pool(*command);
    answer(reply, run_command(*command, env, args_json));
    return true;
  }
  // A task takes and checks its own arguments; nothing is looked at before.
  auto task = [command, env, args = std::string(args_json), reply]() mutable {
    Outcome outcome = Outcome::error("the command failed");
    guard::run_guarded([&] { outcome = run_command(*command, env, args); });
    answer(reply, std::move(outcome));
  };
  if (command->runs == Runs::kNetTask) {
    own_pool(*command).post(std::move(task));
  } else {
    env.shell->spawn(std::move(task));
  }
  return true;
}

}  // namespace tavro::app
