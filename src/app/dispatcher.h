#pragma once
// The command dispatcher: the one entry through which the page reaches the
// program. A call is found by its exact name in the command table, then what
// its body needs is taken in order (the shell, the library state, the
// arguments in table order, then the PC client) and the body runs at once on the main
// thread, as a task on the worker pool or on a pool of the command's own, or
// begins at once and ends on its own pool, as its row says. Every call is answered exactly once.
// Thread rules: `dispatch_command` runs on the main thread; task bodies run on
// worker threads and hand blocking work to the blocking pool.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/command_args.h"
#include "shell/reply.h"
#include "shell/shell.h"

namespace tavro::library {
class LibraryState;
}
namespace tavro::pcclient {
class PcClient;
}
namespace tavro::shell {
class TaskPool;
}

namespace tavro::app {

// What a body receives besides its arguments.
struct CommandEnv {
  shell::Shell* shell = nullptr;
  std::shared_ptr<library::LibraryState> state;  // null before setup_app has made it
  std::shared_ptr<pcclient::PcClient> pc;       // null: no PC client (tests without one)
  // The call's reply channel, for a body that runs now but answers later
  // (see Outcome::later); set by dispatch_command for those bodies.
  std::optional<shell::Reply> reply;
  // kNowThenPool: the command's own pool, where its body hands what may
  // block; set by dispatch_command.
  shell::TaskPool* pool = nullptr;
};

// A body's answer: a JSON text to resolve with, or an error text to reject
// with, or `later`: the body keeps env.reply and answers through it itself.
struct Outcome {
  bool ok = true;
  std::string text;
  bool later = false;
  static Outcome value(std::string json) { return {true, std::move(json)}; }
  static Outcome null() { return {true, "null"}; }
  static Outcome error(std::string message) { return {false, std::move(message)}; }
  static Outcome answered_later() { return {true, "", true}; }
};

enum class Runs {
  kNow,   // before the dispatcher returns, on the main thread
  kTask,  // in a task on the worker pool; blocking work goes on to the blocking pool
  // In a task on a small pool of the command's own, since it waits on the
  // network: however slow the far side, its calls hold no worker that other
  // commands need, nor more than a few of the blocking pool's threads.
  kNetTask,
  // Begins as kNow, in the order of the calls, and ends in a task on a
  // small pool of the command's own (env.pool), where it may wait for as
  // long as it must; the body answers through env.reply.
  kNowThenPool,
};

using CommandBody = Outcome (*)(const CommandEnv& env, const Args& args);

// A row of the command table, written with its fields named; what a row
// leaves out takes nothing and needs nothing.
struct Command {
  std::string_view name;
  std::span<const ArgSpec> args = {};
  // The body uses env.state; without one the call is refused.
  bool needs_state = false;
  // The body uses env.pc; without one the call panics with "pcbooks not
  // started" before the body runs.
  bool needs_pc = false;
  Runs runs = Runs::kNow;
  CommandBody body = nullptr;
  // kNetTask and kNowThenPool: the threads of the command's own pool.
  // Together the network commands' pools stay below the blocking pool's
  // size, which dispatcher.cpp checks at compile time.
  std::size_t pool_threads = 1;
};

// The command with exactly this name (bytes, case-sensitive), or null.
const Command* find_command(std::string_view name);

// Takes what the command needs and runs its body; the text of a failed take.
Outcome run_command(const Command& command, const CommandEnv& env, std::string_view args_json);

// False for an unknown name: the call is left to the shell, which rejects it.
bool dispatch_command(const CommandEnv& env, std::string_view name, std::string_view args_json,
                      shell::Reply reply);

}  // namespace tavro::app
