#include "app/pc_commands.h"

#include "guard/panic.h"
#include "json/writer.h"
#include "pcclient/process_client.h"

namespace tavro::app {
namespace {

pcclient::PcClient& client_of(const CommandEnv& env) {
  if (!env.pc) throw guard::Panic(pcclient::kNotStarted);
  return *env.pc;
}

}  // namespace

Outcome pc_state_command(const CommandEnv& env, const Args&) {
  pcclient::PcState state = client_of(env).pc_state();
  json::Writer w;
  pcclient::write_pc_state(w, state);
  return Outcome::value(w.take());
}

Outcome pc_auto_command(const CommandEnv& env, const Args& args) {
  client_of(env).set_auto(args.flag(0));
  return Outcome::null();
}

Outcome pc_forget_command(const CommandEnv& env, const Args&) {
  client_of(env).forget_pc();
  return Outcome::null();
}

}  // namespace tavro::app
