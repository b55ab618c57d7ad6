/*
 * Makes token-bearing GET requests to the joined PC and turns their outcomes into the texts the
 * person sees. pc_get reads the stored link and calls pc_request; on a transport failure,
 * find_moved_pc may try discovery, at most once per gap. When discovery finds the PC under its
 * stored name at a new address, the link is moved and the request repeated there. The outcome then
 * sets online and msg: success clears msg, and every failure writes its text there and returns it.
 */
#include "pcclient/pc_get.h"

#include <optional>
#include <vector>

#include "pcclient/discovery.h"
#include "pcclient/pc_http.h"
#include "pcclient/pc_client.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {
namespace {

// A server on this computer cannot have moved to another address.
constexpr char kThisComputer[] = "127.0.0.1";

// The stored PC at its new address, when discovery finds it there and it
// was stored; nothing otherwise.
std::optional<Parent> find_moved_pc(PcClient& client) {
  if (!client.claim_rediscovery()) return std::nullopt;
  const Cfg cfg = client.current_cfg();
  // Loopback is never looked for elsewhere, and nothing is looked for when not joined.
  if (!cfg.parent || cfg.parent->ip == kThisComputer) return std::nullopt;
  const Parent& seen = *cfg.parent;
  Result<std::vector<PcFound>> found = find_pcs(client.config());
  if (!found) return std::nullopt;
  for (const PcFound& f : *found) {
    // Matches by name only, skipping a PC found where the stored one already is.
    if (f.name != seen.name || (f.ip == seen.ip && f.port == seen.port)) continue;
    // False when the link changed since it was read; the found address is then not used.
    if (!client.move_parent(seen, f.ip, f.port)) return std::nullopt;
    Parent moved = seen;
    moved.ip = f.ip;
    moved.port = f.port;
    return moved;
  }
  return std::nullopt;
}

}  // namespace

std::string unreachable_text(std::string_view why, std::string_view name) {
  return std::string(why) + " - is TAVRO KEL open on " + std::string(name) + "?";
}

std::string too_large_text(std::string_view name, std::string_view what, std::string_view limit) {
  return std::string(name) + "'s " + std::string(what) + " is too large (more than " + std::string(limit) + ")";
}

std::string no_longer_lets_in_text(std::string_view name) {
  return std::string(name) + " no longer lets this phone in - JOIN again";
}

std::string status_text(std::string_view name, std::uint16_t status) {
  const std::string n(name);
  switch (status) {
    case 401:
      return no_longer_lets_in_text(name);
    case 404:
      return n + " doesn't have that (update TAVRO KEL there?)";
    case 503:
      return n + " isn't sharing (TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library)";
    default:
      return n + " answered " + std::to_string(status);
  }
}

Result<PcAnswer> pc_request(const ClientConfig& config, const Parent& parent, std::string_view path,
                            std::string_view extra, std::size_t cap) {
  std::string target(path);
  target += "?t=";
  target += url_encode(parent.token);
  // extra is appended raw after the token, as "&id=..." is, so it is not encoded here.
  target += extra;
  Result<PcReply> reply = http_get(parent.ip, parent.port, target, config.timeouts.request_read, 0,
                                   config.timeouts.connect, config.timeouts.request_total);
  if (!reply) return reply.error();
  Result<std::string> body = reply->read_to_end(cap);
  // The PC answered: only its answer is more than the client takes.
  if (!body && reply->too_large()) return PcAnswer{reply->status(), {}, true};
  if (!body) return body.error();
  return PcAnswer{reply->status(), std::move(body).value()};
}

Result<std::string> pc_get(PcClient& client, std::string_view path, std::string_view extra, std::size_t cap,
                           std::string_view what) {
  const Cfg cfg = client.current_cfg();
  if (!cfg.parent) return Error{kNotJoined};
  Parent asked = *cfg.parent;
  Result<PcAnswer> answer = pc_request(client.config(), asked, path, extra, cap);
  if (!answer) {
    if (std::optional<Parent> moved = find_moved_pc(client)) {
      asked = std::move(*moved);
      answer = pc_request(client.config(), asked, path, extra, cap);
    }
  }
  // online is true whenever the PC answered at all, whatever its status.
  client.set_online(answer.ok());
  std::string text;
  if (!answer) {
    // Named after the PC asked last, which is the moved one when discovery found it.
    text = unreachable_text(answer.error().message, asked.name);
  } else if (answer->too_large) {
    text = too_large_text(asked.name, what, cap_text(cap));
  } else if (answer->status == 200) {
    client.set_pc_msg(std::string());
    return std::move(answer->body);
  } else {
    text = status_text(asked.name, answer->status);
  }
  client.set_pc_msg(text);
  return Error{std::move(text)};
}

}  // namespace tavro::pcclient
