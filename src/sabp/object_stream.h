// ObjectStream: a reader for the Java object serialization stream protocol
// (the stream format of java.io.ObjectOutputStream, version 5), limited to
// what position files use. It turns bytes into a JavaValue tree and never
// knows or runs any class: no serial version checks, no externalizable
// classes, no proxies, no TC_CLASS, TC_EXCEPTION or TC_RESET.
//
// Hostile input is refused cheaply: every declared length is compared with
// the bytes left before anything is allocated or copied; the nesting of the
// bytes, the height of the tree built (back references included) and class
// chains are bounded (kMaxNesting, error "too deep"); and a value or name
// the stream refers to again is shared, never copied.
//
// Error texts: "eof", "object without class", "array without class",
// "array too big", "externalizable", "ref is not a class", "bad handle",
// "missing handle", "too deep", "tag 0x<hex> at <offset>",
// "class desc tag 0x<hex>", "field type <decimal>". An error ends the read.
//
// One ObjectStream is used by one thread at a time. It views the bytes given
// to open(), which must outlive it; values it returns own their data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/byte_cursor.h"
#include "base/status.h"
#include "sabp/java_value.h"

namespace tavro::sabp {

class ObjectStream {
 public:
  // None unless the bytes begin with the magic AC ED and version 00 05.
  static std::optional<ObjectStream> open(std::span<const std::byte> bytes);

  // The next value of the stream. After an error every later call gives
  // that same error.
  Result<JavaValuePtr> read_java_value();

  // Offset of the next byte to read.
  std::size_t position() const { return size_ - cursor_.remaining(); }

 private:
  // One handle-table slot: a value, a class descriptor, or neither while the
  // thing it was reserved for is still being read.
  struct Handle {
    JavaValuePtr value;
    ClassDescPtr desc;
    JavaValuePtr desc_name;  // the descriptor's name as a text value, made on first use
  };

  explicit ObjectStream(std::span<const std::byte> bytes);

  bool value(JavaValuePtr& out);
  bool class_desc(ClassDescPtr& out);  // out stays null for TC_NULL
  bool new_class_desc(ClassDescPtr& out);
  bool object(JavaValuePtr& out);
  bool array(JavaValuePtr& out);
  bool enum_constant(JavaValuePtr& out);
  bool field_value(std::uint8_t type_code, JavaValuePtr& out);
  bool annotation(std::vector<std::byte>* out);  // nullptr: drop the bytes
  bool block_length(std::uint8_t tag, std::uint64_t& out);
  bool reference(std::size_t& index);
  bool utf(std::string& out);
  bool long_utf(std::string& out);
  bool u8(std::uint8_t& out);
  bool u16(std::uint16_t& out);
  bool u32(std::uint32_t& out);
  bool u64(std::uint64_t& out);
  bool skip(std::uint64_t n);
  bool bytes(std::uint64_t n, std::span<const std::byte>& out);
  std::size_t new_handle();
  bool taller(int& height, const JavaValue& child);
  bool fail(std::string text);

  ByteCursor cursor_;  // the bytes not read yet
  std::size_t size_;          // of the whole stream
  std::vector<Handle> handles_;
  // Keys are nodes that the handle table keeps alive, or the shared null.
  std::unordered_map<const JavaValue*, JavaValuePtr> enum_by_name_;
  JavaValuePtr null_;  // one shared null: a stream of nulls allocates nothing per value
  int depth_ = 0;
  std::string error_;
};

}  // namespace tavro::sabp
