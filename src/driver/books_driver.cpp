// books-driver: runs the program's start-up steps and its command dispatcher
// without a window. Reads one JSON call per line on standard input and writes
// one JSON answer per line on standard output; calls that run as tasks are
// answered when they finish, so answers may come in another order than the
// calls. The data folder comes from XDG_DATA_HOME, as in the player. Ends when
// the input has ended and every call is answered, or on `quit`.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/build_context.h"
#include "app/dispatcher.h"
#include "app/embedded_files.h"
#include "app/program_options.h"
#include "app/setup_app.h"
#include "app/updater_source.h"
#include "base/no_destructor.h"
#include "driver/call_line.h"
#include "driver/headless_shell.h"
#include "guard/guarded_thread.h"
#include "guard/panic.h"
#include "pcclient/process_client.h"
#include "shell/automation_mode.h"
#include "shell/exec_program.h"

namespace tavro::driver {
namespace {

struct Output {
  std::mutex mutex;
  std::FILE* file = stdout;  // guarded by mutex
};

Output& output() {
  static NoDestructor<Output> kept;
  return *kept;
}

// Answers get standard output to themselves: anything else the program
// prints there goes to standard error instead, so the protocol stays whole.
void keep_stdout_for_answers() {
  int answers = ::dup(STDOUT_FILENO);
  if (answers < 0) return;
  std::FILE* file = ::fdopen(answers, "w");
  if (!file) {
    ::close(answers);
    return;
  }
  std::fflush(stdout);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  std::lock_guard lock(output().mutex);
  output().file = file;
}

void write_line(const std::string& line) {
  Output& out = output();
  std::lock_guard lock(out.mutex);
  std::fwrite(line.data(), 1, line.size(), out.file);
  std::fputc('\n', out.file);
  std::fflush(out.file);
}

class LineSink : public shell::ReplySink {
 public:
  explicit LineSink(HeadlessShell& shell) : shell_(shell) { shell_.call_started(); }
  void send_value(std::string json) override { done(ok_line(json)); }
  void send_error(std::string text) override { done(err_line(text)); }

 private:
  void done(const std::string& line) {
    write_line(line);
    shell_.call_answered();
  }
  HeadlessShell& shell_;
};

void serve_line(HeadlessShell& shell, const app::CommandEnv& env, const std::string& line) {
  if (line.find_first_not_of(" \t\r") == std::string::npos) return;
  const Result<CallLine> parsed = parse_call_line(line);
  if (!parsed.ok()) {
    write_line(err_line(parsed.error().message));
    return;
  }
  const CallLine& call = *parsed;
  // As in the player: every call carries what setup made.
  shell::Reply reply(std::make_unique<LineSink>(shell));
  if (!app::dispatch_command(env, call.cmd, call.args_json, reply)) {
    reply.reject(shell::command_not_found_text(call.cmd));
  }
}

int run(int argc, char** argv) {
  guard::install_terminate_reporter();
  // Named for panic reports only: a system name here would rename the process.
  guard::set_report_name("main");
  keep_stdout_for_answers();
  const bool automation = shell::automation_mode(app::read_command_line(argc, argv).automation);
  app::use_updater_settings(app::build_context(app::embedded_web_files()).updater, kVersion, automation);
  pcclient::use_automation_mode(automation);
  // Never destroyed: detached workers may still use it at exit.
  static NoDestructor<HeadlessShell> kept;
  HeadlessShell* shell = kept.get();
  // Copied into every call; the calls run on the main thread.
  const app::CommandEnv env = app::setup_app(*shell);

  // Input is read on its own thread so that work handed to the main thread
  // (and answers of tasks) is served while no line arrives.
  guard::start_guarded_thread("stdin", [shell, env] {
    std::string line;
    while (std::getline(std::cin, line)) {
      shell->post([shell, env, line] { serve_line(*shell, env, line); });
    }
    shell->post([shell] { shell->input_ended(); });
  }).detach();

  int code = shell->run_main_loop();
  {
    std::lock_guard lock(output().mutex);
    std::fflush(output().file);
  }
  if (auto program = shell->restart_program()) {
    // After an update the new driver goes on with the same arguments and the
    // input still to come (what this one had read ahead is lost), answering
    // on the same standard output.
    std::lock_guard lock(output().mutex);
    ::dup2(::fileno(output().file), STDOUT_FILENO);
    shell::exec_program(*program, std::vector<std::string>(argv, argv + argc));
  }
  // Detached threads (stdin, pools, a rescan) must not meet static destructors.
  ::_exit(code);
}

}  // namespace
}  // namespace tavro::driver

int main(int argc, char** argv) { tavro::driver::run(argc, argv); }
