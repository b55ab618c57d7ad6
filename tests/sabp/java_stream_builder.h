// JavaStreamBuilder: writes Java serialization streams byte by byte for
// tests, so that each fixture reads field by field in the test that uses it.
// It counts handles the way a stream reader assigns them. Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::sabp::testing {

struct FieldSpec {
  char type;               // 'B', 'C', 'D', 'F', 'I', 'J', 'S', 'Z', 'L', '[' or anything else
  std::string name;
  std::string class_name;  // written for 'L' and '[' only, as a new string
};

class JavaStreamBuilder {
 public:
  // Starts with the header AC ED 00 05 unless told otherwise.
  explicit JavaStreamBuilder(bool with_header = true);

  // Raw big-endian pieces.
  JavaStreamBuilder& u8(std::uint8_t v);
  JavaStreamBuilder& u16(std::uint16_t v);
  JavaStreamBuilder& u32(std::uint32_t v);
  JavaStreamBuilder& u64(std::uint64_t v);
  JavaStreamBuilder& f32(float v);
  JavaStreamBuilder& f64(double v);
  JavaStreamBuilder& raw(std::string_view bytes);
  JavaStreamBuilder& utf(std::string_view text);  // 2-byte length, then the bytes

  // Values.
  JavaStreamBuilder& null();
  JavaStreamBuilder& string(std::string_view text);  // TC_STRING, takes a handle
  JavaStreamBuilder& long_string(std::uint64_t declared_length, std::string_view bytes);
  JavaStreamBuilder& reference(std::uint32_t handle_index);
  JavaStreamBuilder& raw_reference(std::uint32_t wire_handle);

  // TC_CLASSDESC through its field list and an empty class annotation; the
  // superclass (null(), reference() or another class_desc()) comes next.
  JavaStreamBuilder& class_desc(std::string_view name, std::uint8_t flags,
                                const std::vector<FieldSpec>& fields);
  // TC_OBJECT; the class descriptor follows, then the field values.
  JavaStreamBuilder& object();
  // TC_ARRAY; the class descriptor follows, then array_length() and elements.
  JavaStreamBuilder& array();
  JavaStreamBuilder& array_length(std::uint32_t n);
  // TC_ENUM; the class descriptor follows, then the constant's name.
  JavaStreamBuilder& enum_constant();
  JavaStreamBuilder& block_data(std::string_view bytes);  // TC_BLOCKDATA
  JavaStreamBuilder& block_data_long(std::uint32_t declared_length, std::string_view bytes);
  JavaStreamBuilder& end_block_data();

  // Index of the handle the next handle-taking item will get.
  std::uint32_t next_handle() const { return handles_; }
  // Handle for an item whose slot is taken later in the stream (objects,
  // arrays and enums take theirs right after their class descriptor).
  std::uint32_t take_handle() { return handles_++; }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t handles_ = 0;
};

// Bytes from hex digits; whitespace between them is ignored.
std::vector<std::uint8_t> hex_bytes(std::string_view hex);

}  // namespace tavro::sabp::testing
