#include "pcclient/join_pc.h"

#include "json/value.h"
#include "json/reader.h"
#include "pcclient/answer_caps.h"
#include "pcclient/client_files.h"
#include "pcclient/pc_http.h"
#include "pcclient/pc_client.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {
namespace {

// The member `key` when it is a string; empty otherwise.
std::string string_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  const std::string* s = m ? m->as_string() : nullptr;
  return s ? *s : std::string();
}

}  // namespace

std::string link_too_large_text(std::string_view name) {
  return std::string(name) + "'s name and token are too large to keep (more than " + cap_text(kCfgFileCap) + ")";
}

Result<std::string> join_pc(PcClient& client, std::string_view ip, std::uint16_t port, std::string_view name) {
  const Cfg cfg = client.current_cfg();
  const std::string target = "/child/join?id=" + url_encode(cfg.my_id) + "&name=" + url_encode(client.device_name());
  const TimeOuts& t = client.config().timeouts;
  Result<PcReply> reply = http_get(ip, port, target, t.join_read, 0, t.connect, t.request_total);
  if (!reply) return reply.error();
  // Read whatever the status, so a PC that stalls after its head fails by
  // its time-out rather than by its status.
  Result<std::string> body = reply->read_to_end(kJoinAnswerCap);
  if (!body) return body.error();
  const std::uint16_t status = reply->status();
  if (status == 503) {
    return Error{std::string(name) + " isn't sharing - on the PC: TAVRO KEL > PLAY > MUSIC SERVER > Share this PC's library"};
  }
  if (status != 200) {
    return Error{std::string(name) + " answered " + std::to_string(status) + " (update TAVRO KEL there)"};
  }
  Result<json::Value> value = json::parse_value(*body);
  if (!value) return Error{value.error().message};
  const std::string verdict = string_member(*value, "status");
  if (verdict == "allowed") {
    std::string pc_name = string_member(*value, "name");
    if (pc_name.empty()) pc_name = name;
    Parent parent{std::string(ip), port, std::move(pc_name), string_member(*value, "token")};
    // A link that pc.json could not hand back at the next start would be
    // lost there, and the device id with it: it is refused now instead.
    Cfg joined = client.current_cfg();
    joined.parent = parent;
    if (!cfg_fits_file(joined)) return Error{link_too_large_text(name)};
    client.set_parent(std::move(parent));
    client.set_pc_msg(std::string());
    client.bump_pc_rev();
  }
  return verdict;
}

}  // namespace tavro::pcclient
