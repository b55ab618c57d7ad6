/*
 * Dispatcher handlers for the PC client's commands, each turning CommandEnv and Args into an
 * Outcome whose value is JSON text. The quick ones call PcClient directly. Network ones run their
 * work through shell::run_blocking and check two layers in turn: an empty outer result means the
 * task itself failed, and an inner error carries the work's own message to the page. pc_remove
 * starts the removal on the client's download queue and, unless it joins one under way, finishes
 * it on env.pool, replying later through the reply it captured.
 */
#include "app/pc_commands.h"

#include "json/writer.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/book_list.h"
#include "pcclient/discovery.h"
#include "pcclient/download_control.h"
#include "pcclient/download_queue.h"
#include "pcclient/join_pc.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_covers.h"
#include "pcclient/places_sync.h"
#include "pcclient/tv_remote.h"
#include "shell/task_pool.h"
#include "text/unicode.h"

namespace tavro::app {
namespace {

// The table marks these commands as needing the client, so it is there.
pcclient::PcClient& client_of(const CommandEnv& env) { return *env.pc; }

// The text is made valid UTF-8 before it is written as a JSON string literal, so a name with stray
// bytes still yields valid JSON.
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
  // The first argument is the auto setting itself; the reply is null.
  client_of(env).set_auto(args.flag(0));
  return Outcome::null();
}

Outcome pc_forget_command(const CommandEnv& env, const Args&) {
  client_of(env).forget_pc();
  return Outcome::null();
}

Outcome pc_find_command(const CommandEnv& env, const Args&) {
  pcclient::PcClient& client = client_of(env);
  // run_blocking gives an empty result when the task fails, otherwise the discovery's own Result;
  // both are checked below, outer first.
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
  // The join's answer text goes back as a JSON string.
  return string_reply(**joined);
}

Outcome pc_books_command(const CommandEnv& env, const Args& args) {
  pcclient::PcClient& client = client_of(env);
  auto books = shell::run_blocking([&client, refresh = args.flag(0)] {
    return pcclient::refresh_pc_books(client, refresh);
  });
  if (!books) return Outcome::error("the book list task failed");
  // The book list has no error layer of its own: only a failed task is reported as an error.
  return Outcome::value(pcbooks::write_pc_books(*books));
}

Outcome pc_cover_command(const CommandEnv& env, const Args& args) {
  pcclient::PcClient& client = client_of(env);
  auto path = shell::run_blocking([&client, id = args.text(0)] { return pcclient::fetch_cover(client, id); });
  if (!path) return Outcome::error("the PC cover task failed");
  // The path in its record form, as the page hands it to the file server.
  std::string out;
  // The cover path is written as a JSON string whatever its content, empty included.
  json::append_string(out, *path);
  return Outcome::value(std::move(out));
}

Outcome pc_download_command(const CommandEnv& env, const Args& args) {
  // Refused, like any use while not joined, when the program has no client.
  if (Status queued = pcclient::request_download(env.pc.get(), args.text(0)); !queued.ok()) {
    return Outcome::error(queued.message());
  }
  return Outcome::null();
}

Outcome pc_cancel_command(const CommandEnv& env, const Args& args) {
  // Whatever cancel does, the reply is null.
  client_of(env).downloads().cancel(args.text(0));
  return Outcome::null();
}

Outcome pc_remove_command(const CommandEnv& env, const Args& args) {
  const std::string& id = args.text(0);
  // The reply is copied into a mutable lambda that resolves with the JSON text null on success or
  // rejects with the status message; it runs once, either from the queue for a joined removal or
  // from the pool task.
  auto answer = [reply = env.reply.value()](const Status& removed) mutable {
    if (removed.ok()) {
      reply.resolve("null");
    } else {
      reply.reject(removed.message());
    }
  };
  // Begun here, in the order of the calls: a download asked for after the
  // removal is never taken off the queue by it. A removal joined to one
  // under way is answered by that one and holds no thread meanwhile.
  Result<bool> begun = client_of(env).downloads().begin_removal(id, answer);
  // An error from begin_removal is answered at once.
  if (!begun) return Outcome::error(begun.error().message);
  // False means the call joined a removal under way, which will call answer itself.
  if (!*begun) return Outcome::answered_later();
  // True means this call must finish the removal: the task keeps its own share of the client and
  // copies of id and answer.
  env.pool->post([client = env.pc, id, answer]() mutable { answer(pcclient::finish_remove_download(*client, id)); });
  return Outcome::answered_later();
}

Outcome pc_sync_command(const CommandEnv& env, const Args&) {
  pcclient::PcClient& client = client_of(env);
  // sync_places returns a Status, so ok() is checked rather than a value.
  auto synced = shell::run_blocking([&client, state = env.state] { return pcclient::sync_places(&client, *state); });
  if (!synced) return Outcome::error("the places sync task failed");
  if (!synced->ok()) return Outcome::error(synced->message());
  return Outcome::null();
}

Outcome pc_tv_command(const CommandEnv& env, const Args& args) {
  pcclient::PcClient& client = client_of(env);
  auto answer = shell::run_blocking([&client, state = env.state, cmd = args.text(0), id = args.text(1),
                                     place = args.any(2)] {
    return pcclient::tv_command(&client, *state, cmd, id, place);
  });
  if (!answer) return Outcome::error("the TV task failed");
  if (!*answer) return Outcome::error(answer->error().message);
  // The TV command's JSON value is serialized as the reply.
  return Outcome::value(json::write_json(**answer));
}

Outcome pc_tv_state_command(const CommandEnv& env, const Args&) {
  pcclient::PcClient& client = client_of(env);
  auto answer = shell::run_blocking([&client] { return pcclient::tv_state(&client); });
  if (!answer) return Outcome::error("the TV task failed");
  if (!*answer) return Outcome::error(answer->error().message);
  // Same two-layer checks as pc_tv, for the player's state.
  return Outcome::value(json::write_json(**answer));
}

}  // namespace tavro::app
