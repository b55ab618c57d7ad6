#include "app/pc_commands.h"

#include "guard/panic.h"
#include "json/writer.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/book_list.h"
#include "pcclient/discovery.h"
#include "pcclient/join_pc.h"
#include "pcclient/pc_covers.h"
#include "pcclient/process_client.h"
#include "shell/task_pool.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

pcclient::PcClient& client_of(const CommandEnv& env) {
  if (!env.pc) throw guard::Panic(pcclient::kNotStarted);
  return *env.pc;
}

Outcome string_reply(std::string_view text) {
  std::string out;
  json::append_string(out, text::to_valid_utf8(text));
  return Outcome::value(std::move(out));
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

Outcome pc_find_command(const CommandEnv& env, const Args&) {
  pcclient::PcClient& client = client_of(env);
  auto found = shell::run_blocking([&client] { return pcclient::find_pcs(client.config()); });
  if (!found) return Outcome::error("the PC discovery task failed");
  if (!*found) return Outcome::error(found->error().message);
  return Outcome::value(pcclient::write_pc_found_list(**found));
}

Outcome pc_join_command(const CommandEnv& env, const Args& args) {
  pcclient::PcClient& client = client_of(env);
  auto joined = shell::run_blocking(
      [&client, ip = args.text(0), port = args.u16(1), name = args.text(2)] {
        return pcclient::join_pc(client, ip, port, name);
      });
  if (!joined) return Outcome::error("the join task failed");
  if (!*joined) return Outcome::error(joined->error().message);
  return string_reply(**joined);
}

Outcome pc_books_command(const CommandEnv& env, const Args& args) {
  pcclient::PcClient& client = client_of(env);
  auto books = shell::run_blocking([&client, refresh = args.flag(0)] {
    return pcclient::refresh_pc_books(client, refresh);
  });
  if (!books) return Outcome::error("the book list task failed");
  return Outcome::value(pcbooks::write_pc_books(*books));
}

Outcome pc_cover_command(const CommandEnv& env, const Args& args) {
  pcclient::PcClient& client = client_of(env);
  auto path = shell::run_blocking([&client, id = args.text(0)] { return pcclient::fetch_cover(client, id); });
  if (!path) return Outcome::error("the PC cover task failed");
  return string_reply(*path);
}

}  // namespace tavro::app
