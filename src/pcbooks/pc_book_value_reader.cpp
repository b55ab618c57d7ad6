// The value readers write the value back as compact JSON text and read that
// with the text readers, so both families apply one set of key, type and
// length rules by construction. The round trip keeps every distinction the
// rules draw: integers and floats stay apart (1 and 1.0), an integer too
// large for 64 bits was parsed as a float and stays one, and texts keep
// their bytes. A repeated key cannot arise, since the parse kept one.

#include "pcbooks/pc_book_json.h"

namespace tavro::pcbooks {
namespace {

template <class T, class Read>
Result<T> read_written(const json::Value& value, Read read) {
  const std::string text = json::write_json(value);
  json::Reader r(text);
  T out{};
  if (!read(r, out) || !r.finish()) return Error{r.take_error().message};
  return out;
}

}  // namespace

Result<PcBook> pc_book_from_value(const json::Value& value) {
  return read_written<PcBook>(value, [](json::Reader& r, PcBook& b) { return read_pc_book(r, b); });
}

Result<std::vector<PcFile>> pc_files_from_value(const json::Value& value) {
  return read_written<std::vector<PcFile>>(value, [](json::Reader& r, std::vector<PcFile>& f) {
    return read_pc_files(r, f);
  });
}

Result<std::vector<records::Chapter>> chapters_from_value(const json::Value& value) {
  return read_written<std::vector<records::Chapter>>(value, [](json::Reader& r, std::vector<records::Chapter>& c) {
    return records::read_chapter(r, c);
  });
}

}  // namespace tavro::pcbooks
