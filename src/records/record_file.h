// load_record: the one way a stored record file is loaded. The file is read
// whole under a size cap (regular files only, base/file_bytes.h), its bytes
// handed to the record's parser, and the policy says, in the call, what
// becomes of a file that cannot be taken:
//   cap           the most bytes read; a larger file is not read at all
//   refused       kDrop: the empty value, the file left where it is for the
//                 next store to overwrite (files the program rebuilds or
//                 the PC sends again); kKeepCopy: the file's content first
//                 kept in "<name>.bad" (refused_file.h), since nothing else
//                 can give it back (a file over the cap is moved there
//                 unread)
//   copy_mode     when set, the permission bits a kept copy is given (a
//                 copy is made for its owner alone; a file moved aside
//                 keeps its bits unless this is set)
// A missing or unreadable file is no refusal: nothing is kept.
// Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"

namespace tavro::records {

enum class Refused { kDrop, kKeepCopy };

struct LoadPolicy {
  std::size_t cap = SIZE_MAX;
  Refused refused = Refused::kDrop;
  std::optional<unsigned> copy_mode;
};

// The bytes of `file` under the policy's cap; nothing when the file is
// missing, unreadable or over the cap (kept aside unread when the policy
// keeps refused files).
std::optional<std::string> read_record_bytes(const std::filesystem::path& file, const LoadPolicy& policy);
// `bytes`, read from `file`, were refused by the parser: kept aside when the
// policy says so.
void refuse_record(const std::filesystem::path& file, std::string_view bytes, const LoadPolicy& policy);

template <class T>
std::optional<T> taken_record(std::optional<T> record) {
  return record;
}
template <class T>
std::optional<T> taken_record(Result<T> record) {
  if (!record) return std::nullopt;
  return std::move(record).value();
}

// The record that `parse` (bytes -> Result<T> or std::optional<T>) makes of
// `file`, or nothing, with the refusal handled as the policy says.
template <class T, class Parse>
std::optional<T> load_record(const std::filesystem::path& file, const LoadPolicy& policy, Parse&& parse) {
  std::optional<std::string> bytes = read_record_bytes(file, policy);
  if (!bytes) return std::nullopt;
  std::optional<T> record = taken_record<T>(parse(std::string_view(*bytes)));
  if (!record) refuse_record(file, *bytes, policy);
  return record;
}

}  // namespace tavro::records
