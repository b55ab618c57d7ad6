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
#include "base/no_destructor.h"
#include "guard/panic.h"
#include "pcclient/process_client.h"
#include "shell/task_pool.h"

namespace tavro::app {
namespace {

constexpr ArgSpec kPathArg[] = {{"path", ArgKind::kPath}};
constexpr ArgSpec kIdArg[] = {{"id", ArgKind::kText}};
constexpr ArgSpec kSetDurArgs[] = {{"path", ArgKind::kPath}, {"dur", ArgKind::kNumber}};
constexpr ArgSpec kProgressSetArgs[] = {{"id", ArgKind::kText}, {"p", ArgKind::kAny}};
constexpr ArgSpec kOnArg[] = {{"on", ArgKind::kFlag}};
constexpr ArgSpec kJoinArgs[] = {{"ip", ArgKind::kText}, {"port", ArgKind::kU16}, {"name", ArgKind::kText}};
constexpr ArgSpec kRefreshArg[] = {{"refresh", ArgKind::kFlag}};
constexpr ArgSpec kTvArgs[] = {{"cmd", ArgKind::kText}, {"id", ArgKind::kText}, {"p", ArgKind::kAny}};

constexpr Command kCommands[] = {
    {"quit", {}, false, false, Runs::kNow, quit_command},
    {"reveal", kPathArg, false, false, Runs::kNow, reveal_command},
    {"storage_places", {}, false, false, Runs::kNow, storage_places_command},
    {"media_base", {}, false, false, Runs::kNow, media_base_command},
    {"manual_open", {}, false, false, Runs::kTask, manual_open_command},
    {"crash_native", {}, false, false, Runs::kNow, crash_native_command},
    {"roots", {}, true, false, Runs::kNow, roots_command},
    {"rescan", {}, true, false, Runs::kNow, rescan_command},
    {"library", {}, true, false, Runs::kNow, library_command},
    {"scan_state", {}, true, false, Runs::kNow, scan_state_command},
    {"progress_all", {}, true, false, Runs::kNow, progress_all_command},
    {"progress_set", kProgressSetArgs, true, false, Runs::kNow, progress_set_command},
    {"set_dur", kSetDurArgs, true, false, Runs::kNow, set_dur_command},
    {"add_root", kPathArg, true, false, Runs::kNow, add_root_command},
    {"remove_root", kPathArg, true, false, Runs::kNow, remove_root_command},
    {"pick_root", {}, true, false, Runs::kNow, pick_root_command},
    {"suggest_roots", {}, false, false, Runs::kNow, suggest_roots_command},
    {"import_again", {}, true, false, Runs::kNow, import_again_command},
    {"cover", kIdArg, true, false, Runs::kTask, cover_command},
    {"list_dirs", kPathArg, false, false, Runs::kTask, list_dirs_command},
    {"pc_state", {}, false, true, Runs::kNow, pc_state_command},
    {"pc_auto", kOnArg, false, true, Runs::kNow, pc_auto_command},
    {"pc_forget", {}, false, true, Runs::kNow, pc_forget_command},
    {"pc_find", {}, false, true, Runs::kNetTask, pc_find_command},
    {"pc_join", kJoinArgs, false, true, Runs::kNetTask, pc_join_command},
    {"pc_books", kRefreshArg, false, true, Runs::kNetTask, pc_books_command},
    {"pc_cover", kIdArg, false, true, Runs::kNetTask, pc_cover_command},
    {"pc_download", kIdArg, false, false, Runs::kNow, pc_download_command},
    {"pc_cancel", kIdArg, false, true, Runs::kNow, pc_cancel_command},
    {"pc_remove", kIdArg, false, true, Runs::kTask, pc_remove_command},
    {"pc_sync", {}, true, true, Runs::kNetTask, pc_sync_command},
    {"pc_tv", kTvArgs, true, true, Runs::kNetTask, pc_tv_command},
    {"pc_tv_state", {}, false, true, Runs::kNetTask, pc_tv_state_command},
    {"check_update", {}, false, false, Runs::kTask, check_update_command},
    {"install_update", {}, false, false, Runs::kTask, install_update_command},
};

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

// The threads of a network command's own pool: covers come several at a
// time (one per book the page shows), every other such command one at a
// time. Together they stay below the blocking pool's size.
std::size_t net_threads(std::string_view name) { return name == "pc_cover" ? 2 : 1; }

// Made on first use and never destroyed, like the process-wide pools.
shell::TaskPool& net_pool(std::string_view name) {
  static std::mutex mutex;
  static NoDestructor<std::map<std::string, std::unique_ptr<shell::TaskPool>, std::less<>>> pools;
  std::lock_guard lock(mutex);
  auto found = pools->find(name);
  if (found == pools->end()) {
    auto pool = std::make_unique<shell::TaskPool>("net-" + std::string(name), net_threads(name));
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
  if (command->runs == Runs::kNow) {
    env.reply = reply;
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
    net_pool(command->name).post(std::move(task));
  } else {
    env.shell->spawn(std::move(task));
  }
  return true;
}

}  // namespace tavro::app
