#include "app/dispatcher.h"

#include <algorithm>

#include "app/cover_command.h"
#include "app/library_commands.h"
#include "app/library_reply.h"
#include "app/list_dirs_command.h"
#include "app/pc_commands.h"
#include "app/progress_commands.h"
#include "app/shell_commands.h"
#include "app/update_commands.h"
#include "json/reader.h"
#include "guard/panic.h"

namespace tavro::app {
namespace {

constexpr ArgSpec kPathArg[] = {{"path", ArgKind::kText}};
constexpr ArgSpec kIdArg[] = {{"id", ArgKind::kText}};
constexpr ArgSpec kSetDurArgs[] = {{"path", ArgKind::kText}, {"dur", ArgKind::kNumber}};
constexpr ArgSpec kProgressSetArgs[] = {{"id", ArgKind::kText}, {"p", ArgKind::kAny}};
constexpr ArgSpec kOnArg[] = {{"on", ArgKind::kFlag}};

constexpr Command kCommands[] = {
    {"quit", {}, true, false, Runs::kNow, quit_command},
    {"reveal", kPathArg, false, false, Runs::kNow, reveal_command},
    {"storage_places", {}, false, false, Runs::kNow, storage_places_command},
    {"media_base", {}, false, false, Runs::kNow, media_base_command},
    {"manual_open", {}, true, false, Runs::kTask, manual_open_command},
    {"crash_native", {}, false, false, Runs::kNow, crash_native_command},
    {"roots", {}, false, true, Runs::kNow, roots_command},
    {"rescan", {}, false, true, Runs::kNow, rescan_command},
    {"library", {}, false, true, Runs::kNow, library_command},
    {"scan_state", {}, false, true, Runs::kNow, scan_state_command},
    {"progress_all", {}, false, true, Runs::kNow, progress_all_command},
    {"progress_set", kProgressSetArgs, false, true, Runs::kNow, progress_set_command},
    {"set_dur", kSetDurArgs, false, true, Runs::kNow, set_dur_command},
    {"add_root", kPathArg, false, true, Runs::kNow, add_root_command},
    {"remove_root", kPathArg, false, true, Runs::kNow, remove_root_command},
    {"pick_root", {}, true, true, Runs::kNow, pick_root_command},
    {"suggest_roots", {}, false, false, Runs::kNow, suggest_roots_command},
    {"import_again", {}, false, true, Runs::kNow, import_again_command},
    {"cover", kIdArg, false, true, Runs::kTaskPool, cover_command},
    {"list_dirs", kPathArg, false, false, Runs::kTask, list_dirs_command},
    {"pc_state", {}, false, false, Runs::kNow, pc_state_command},
    {"pc_auto", kOnArg, false, false, Runs::kNow, pc_auto_command},
    {"pc_forget", {}, false, false, Runs::kNow, pc_forget_command},
    {"check_update", {}, true, false, Runs::kTaskPool, check_update_command},
    {"install_update", {}, true, false, Runs::kTaskPool, install_update_command},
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
  if (outcome.ok) {
    reply.resolve(std::move(outcome.text));
  } else {
    reply.reject(std::move(outcome.text));
  }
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
  json::Value object = parsed ? std::move(parsed.value()) : json::Value(json::Value::Object{});
  ArgsOrError taken = take_args(name, command.args, object);
  if (!taken.error.empty()) return Outcome::error(std::move(taken.error));
  return command.body(env, taken.args);
}

bool dispatch_command(const CommandEnv& env, std::string_view name, std::string_view args_json,
                      shell::Reply reply) {
  const Command* command = find_command(name);
  if (!command) return false;
  if (command->runs == Runs::kNow) {
    answer(reply, run_command(*command, env, args_json));
    return true;
  }
  // A task takes and checks its own arguments; nothing is looked at before.
  env.shell->spawn([command, env, args = std::string(args_json), reply]() mutable {
    Outcome outcome = Outcome::error("the command failed");
    guard::run_guarded([&] { outcome = run_command(*command, env, args); });
    answer(reply, std::move(outcome));
  });
  return true;
}

}  // namespace tavro::app
