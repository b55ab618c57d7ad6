/*
 * Serves a book's cover from a per-id cache under the data folder; on a miss it asks the joined PC
 * once and caches either its picture or a no-cover marker. The cache is checked first for each
 * cover kind in kFileKinds order, then for the marker. Only when neither is there is the PC asked,
 * and every write goes through the client's cover saver.
 */
#include "pcclient/pc_covers.h"

#include <filesystem>
#include <system_error>

#include "base/file_kinds.h"
#include "base/fnv1a.h"
#include "base/path_form.h"
#include "pcclient/answer_caps.h"
#include "pcclient/download_folder.h"
#include "pcclient/pc_http.h"
#include "pcclient/pc_client.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {
namespace fs = std::filesystem;
namespace {

constexpr char kNoCoverMarker[] = "none";

fs::path with_extension(const fs::path& base, std::string_view extension) {
  fs::path out = base;
  out += '.';
  out += extension;
  return out;
}

// Links followed; a folder, or metadata that cannot be read, is no file.
bool is_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::status(path, ec));
}

}  // namespace

std::string fetch_cover(PcClient& client, std::string_view id) {
  const fs::path folder = client.data_folder() / kPcCoversFolder;
  const fs::path base = folder / fnv1a_64_hex(id);
  for (const FileKind& kind : kFileKinds) {
    if (!kind.cover_cache) continue;
    const fs::path picture = with_extension(base, kind.ext);
    if (is_file(picture)) return path_form(picture);
  }
  // A marker means the PC already answered that it has no cover, so no request is made.
  if (is_file(with_extension(base, kNoCoverMarker))) return {};

  const Cfg cfg = client.current_cfg();
  if (!cfg.parent) return {};
  const std::string target = "/child/bookcover?t=" + url_encode(cfg.parent->token) + "&id=" + url_encode(id);
  const TimeOuts& t = client.config().timeouts;
  Result<PcReply> reply =
      http_get(cfg.parent->ip, cfg.parent->port, target, t.cover_read, 0, t.connect, t.request_total);
  if (!reply) return {};

  std::error_code ignored;
  // The folder is made only after the PC answered, so an unreachable PC leaves none; if making it
  // fails, the save fails and the empty text is returned.
  fs::create_directories(folder, ignored);
  if (reply->status() == 404) {
    // Without the marker the PC is only asked again next time.
    client.save_cover(with_extension(base, kNoCoverMarker), std::string()).ignore();
    return {};
  }
  if (reply->status() != 200) return {};
  Result<std::string> body = reply->read_to_end(kCoverAnswerCap);
  if (!body || body->empty()) return {};
  // The extension comes from the body's first bytes, not from anything in the reply.
  const fs::path picture = with_extension(base, cover_ext(*body));
  if (!client.save_cover(picture, std::move(body).value()).ok()) return {};
  return path_form(picture);
}

}  // namespace tavro::pcclient
