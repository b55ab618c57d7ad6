/*
 * Holds the file side of load_record: reading a record's bytes under the policy's cap and setting
 * aside a file that could not be taken. A file over the cap is moved aside unread, and a file the
 * parser refused is copied aside from its bytes. In both cases the kept copy's permission bits are
 * replaced by copy_mode when the policy sets one.
 */
#include "records/record_file.h"

#include <system_error>

#include "base/file_bytes.h"
#include "records/refused_file.h"

namespace tavro::records {
namespace {

void narrow(const std::filesystem::path& copy, const LoadPolicy& policy) {
  // An empty path means nothing was kept, so there is nothing to change. A permissions error is
  // caught in ec and dropped.
  if (copy.empty() || !policy.copy_mode) return;
  std::error_code ec;
  std::filesystem::permissions(copy, static_cast<std::filesystem::perms>(*policy.copy_mode),
                               std::filesystem::perm_options::replace, ec);
}

}  // namespace

std::optional<std::string> read_record_bytes(const std::filesystem::path& file, const LoadPolicy& policy) {
  std::optional<std::string> bytes = read_file_bytes(file, policy.cap);
  // The call ends here when bytes were read or the policy is kDrop; only kKeepCopy goes on to find
  // out why the read failed.
  if (bytes || policy.refused != Refused::kKeepCopy) return bytes;
  // Too large to read: kept aside unread, as it may hold what nothing
  // else can give back.
  std::error_code ec;
  // A missing or non-regular file is no refusal and stays where it is. Only a file whose size
  // really passes the cap is moved, so an unreadable file under the cap is left in place.
  if (!std::filesystem::is_regular_file(std::filesystem::status(file, ec))) return std::nullopt;
  if (const std::uintmax_t size = std::filesystem::file_size(file, ec); !ec && size > policy.cap) {
    narrow(move_refused_file(file), policy);
  }
  return std::nullopt;
}

void refuse_record(const std::filesystem::path& file, std::string_view bytes, const LoadPolicy& policy) {
  if (policy.refused != Refused::kKeepCopy) return;
  narrow(keep_refused_file(file, bytes), policy);
}

}  // namespace tavro::records
