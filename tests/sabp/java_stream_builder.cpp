/*
 * Writes Java serialization bytes for tests, always big-endian, since every wider writer splits
 * its value into a high half and a low half down to u8. The value writers emit their type-code
 * byte and then their body. Each item that takes a handle (string, long_string, class_desc) bumps
 * handles_ at the point a reader would assign it, so next_handle and reference agree with the
 * reader. Declared lengths are written exactly as given, so a test can make them disagree with the
 * bytes that follow. hex_bytes turns hex text into bytes.
 */
#include "java_stream_builder.h"

#include <bit>
#include <cctype>
#include <stdexcept>

namespace tavro::sabp::testing {

// AC ED is the stream magic and 5 the version.
JavaStreamBuilder::JavaStreamBuilder(bool with_header) {
  if (with_header) u16(0xACED).u16(5);
}

JavaStreamBuilder& JavaStreamBuilder::u8(std::uint8_t v) {
  bytes_.push_back(v);
  return *this;
}
// High byte first: u16(0xACED) pushes AC, then ED.
JavaStreamBuilder& JavaStreamBuilder::u16(std::uint16_t v) { return u8(v >> 8).u8(v & 0xFF); }
JavaStreamBuilder& JavaStreamBuilder::u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
JavaStreamBuilder& JavaStreamBuilder::u64(std::uint64_t v) {
  return u32(static_cast<std::uint32_t>(v >> 32)).u32(static_cast<std::uint32_t>(v));
}
// Writes the IEEE bit pattern, so 1.25f goes out as 3F A0 00 00.
JavaStreamBuilder& JavaStreamBuilder::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }
JavaStreamBuilder& JavaStreamBuilder::f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
JavaStreamBuilder& JavaStreamBuilder::raw(std::string_view b) {
  bytes_.insert(bytes_.end(), b.begin(), b.end());
  return *this;
}
// The length is cast to 16 bits, so text over 65535 bytes gets a prefix of its size modulo 65536
// while every byte is still written.
JavaStreamBuilder& JavaStreamBuilder::utf(std::string_view text) {
  return u16(static_cast<std::uint16_t>(text.size())).raw(text);
}

JavaStreamBuilder& JavaStreamBuilder::null() { return u8(0x70); }
JavaStreamBuilder& JavaStreamBuilder::string(std::string_view text) {
  ++handles_;
  return u8(0x74).utf(text);
}
JavaStreamBuilder& JavaStreamBuilder::long_string(std::uint64_t declared_length, std::string_view b) {
  ++handles_;
  return u8(0x7C).u64(declared_length).raw(b);
}
// Adds the wire base 0x7E0000 to the handle index: index 2 goes out as 71 00 7E 00 02.
JavaStreamBuilder& JavaStreamBuilder::reference(std::uint32_t handle_index) {
  return raw_reference(0x7E0000 + handle_index);
}
JavaStreamBuilder& JavaStreamBuilder::raw_reference(std::uint32_t wire_handle) {
  return u8(0x71).u32(wire_handle);
}

JavaStreamBuilder& JavaStreamBuilder::class_desc(std::string_view name, std::uint8_t flags,
                                                 const std::vector<FieldSpec>& fields) {
  // The serial number is a fixed constant. The handle is counted after the name and serial number
  // but before the fields, so in a fresh builder the descriptor gets handle 0 and the class-name
  // string of its first 'L' field gets handle 1.
  u8(0x72).utf(name).u64(0x1122334455667788ULL);
  ++handles_;
  u8(flags).u16(static_cast<std::uint16_t>(fields.size()));
  for (const FieldSpec& f : fields) {
    u8(static_cast<std::uint8_t>(f.type)).utf(f.name);
    if (f.type == 'L' || f.type == '[') string(f.class_name);
  }
  return end_block_data();
}

JavaStreamBuilder& JavaStreamBuilder::object() { return u8(0x73); }
JavaStreamBuilder& JavaStreamBuilder::array() { return u8(0x75); }
JavaStreamBuilder& JavaStreamBuilder::array_length(std::uint32_t n) { return u32(n); }
JavaStreamBuilder& JavaStreamBuilder::enum_constant() { return u8(0x7E); }
// The length byte is the size cast to 8 bits, so this is only exact for up to 255 bytes.
JavaStreamBuilder& JavaStreamBuilder::block_data(std::string_view b) {
  return u8(0x77).u8(static_cast<std::uint8_t>(b.size())).raw(b);
}
JavaStreamBuilder& JavaStreamBuilder::block_data_long(std::uint32_t declared_length, std::string_view b) {
  return u8(0x7A).u32(declared_length).raw(b);
}
JavaStreamBuilder& JavaStreamBuilder::end_block_data() { return u8(0x78); }

// Each digit is shifted into cur, and a byte is pushed after every second digit: "a" gives 0x0A,
// then "b" gives 0xAB. The uint8 cast drops older digits. A trailing odd digit is never pushed,
// and any other non-space character throws invalid_argument.
std::vector<std::uint8_t> hex_bytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  int nibbles = 0;
  std::uint8_t cur = 0;
  for (char c : hex) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) throw std::invalid_argument("hex_bytes");
    const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
    cur = static_cast<std::uint8_t>((cur << 4) | v);
    if (++nibbles % 2 == 0) out.push_back(cur);
  }
  return out;
}

}  // namespace tavro::sabp::testing
