#include "pcclient/place_push.h"

#include "guard/panic.h"
#include "json/writer.h"
#include "pcclient/answer_caps.h"
#include "pcclient/pc_client.h"
#include "pcclient/pc_get.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {

std::string place_query(std::string_view pc_id, const json::Value& place) {
  // Objects hold their members in byte order of their keys, so the writer
  // gives them in that order.
  return "&id=" + url_encode(pc_id) + "&v=" + url_encode(json::write_json(place));
}

Status push_place(PcClient& client, std::string_view pc_id, const json::Value& place) {
  Result<std::string> body = pc_get(client, "/child/place", place_query(pc_id, place), kPlaceAnswerCap);
  if (!body) return Status::Fail(body.error().message);
  return Status::Ok();
}

void queue_place_push(PcClient* client, std::string_view pc_id, const json::Value& place) {
  if (!client || !client->joined()) return;
  std::string id(pc_id);
  if (!client->claim_push(id)) return;
  try {
    // The failure of a push is in `msg` and `online` already; the places
    // sync sends the place again.
    client->start_thread("pc-push", [client, id, place] { push_place(*client, id, place).ignore(); });
  } catch (...) {
    // The caller stores the place whatever happens here; the next places
    // sync sends it.
    guard::report_current_exception(std::source_location::current());
  }
}

}  // namespace tavro::pcclient
