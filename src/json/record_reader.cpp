/*
 * Helpers behind read_record: finding a member name among a shape's fields, and building the
 * duplicate, missing and length failures, each returned straight from the reader's fail.
 */
#include "json/record_reader.h"

namespace tavro::json::detail {

std::size_t field_index(const RecordShape& shape, std::string_view key, std::size_t hint) {
  // Writers list fields in declaration order, so the next field is the
  // likely one.
  if (hint < shape.fields.size() && shape.fields[hint] == key) return hint;
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i] == key) return i;
  }
  // An all-ones size_t means the key is not a field, and read_record then skips the member's
  // value.
  return static_cast<std::size_t>(-1);
}

bool fail_duplicate(Reader& r, std::string_view field) {
  return r.fail("duplicate field `" + std::string(field) + "`");
}

bool fail_missing(Reader& r, std::string_view field) {
  return r.fail("missing field `" + std::string(field) + "`");
}

bool fail_length(Reader& r, std::size_t found, std::string_view array_text) {
  std::string message = "invalid length " + std::to_string(found) + ", expected ";
  message += array_text;
  return r.fail(message);
}

}  // namespace tavro::json::detail
