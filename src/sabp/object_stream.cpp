/*
 * Decodes a Java serialization stream into shared JavaValue trees once open() has checked the
 * header. read_java_value drives value(), which dispatches on each tag to object, array,
 * enum_constant, class_desc or the string readers. Every new string, object, array, enum constant
 * and class descriptor takes the next slot in handles_, in stream order, so a back reference
 * resolves by index. The first failure stores its text in error_, and every later read returns
 * that text. Nesting bounds the recursion depth, and taller() bounds the height of the built
 * trees.
 */
#include "sabp/object_stream.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <utility>

#include "sabp/stream_constants.h"
#include "text/unicode.h"

namespace tavro::sabp {
namespace {

// Counts one level of nesting for as long as it lives.
class Nesting {
 public:
  // The counter rises on construction and falls on destruction, so every return path of value and
  // class_desc restores the depth.
  explicit Nesting(int& depth) : depth_(depth) { ++depth_; }
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
  // The check runs after the increment, so with kMaxNesting N the call at depth N+1 fails.
  bool too_deep() const { return depth_ > kMaxNesting; }

 private:
  int& depth_;
};

// Wraps one alternative in a fresh node of height 1. Taking v by value lets strings be moved in.
JavaValuePtr make_value(auto v) {
  auto out = std::make_shared<JavaValue>();
  out->value = std::move(v);
  return out;
}

// UTF-8 with each maximal ill-formed part replaced by U+FFFD. Java's own
// forms (C0 80 for U+0000, surrogate halves as three bytes each) are
// ill-formed UTF-8 and are replaced like any other.
std::string as_text(std::span<const std::byte> data) {
  return text::to_valid_utf8({reinterpret_cast<const char*>(data.data()), data.size()});
}

std::string hex_byte(std::uint8_t b) {
  char buf[8];
  // Prints without leading zeros, so byte 0x0A gives "0xa". The buffer fits the longest output,
  // "0xff" plus the terminator.
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(b));
  return buf;
}

}  // namespace

// Rejects input shorter than the header or with the wrong magic or version. Nothing after the
// header is examined here.
std::optional<ObjectStream> ObjectStream::open(std::span<const std::byte> bytes) {
  const ByteCursor head(bytes);
  if (!head.fits(0, kHeaderSize) || head.u8_at(0) != kStreamMagic[0] || head.u8_at(1) != kStreamMagic[1] ||
      head.u16_at(2) != kStreamVersion) {
    return std::nullopt;
  }
  return ObjectStream(bytes);
}

// The cursor starts past the header, while size_ keeps the whole length. null_ is one shared node
// handed out for every null.
ObjectStream::ObjectStream(std::span<const std::byte> bytes)
    : cursor_(bytes.subspan(kHeaderSize)), size_(bytes.size()), null_(make_value(JavaNull{})) {}

Result<JavaValuePtr> ObjectStream::read_java_value() {
  if (!error_.empty()) return Error{error_};  // the handle table may be half built
  JavaValuePtr out;
  // Each call reads one top-level value and leaves the cursor after it for the next call.
  if (!value(out)) return Error{error_};
  return out;
}

// Back references can hang an old value under a new one without any
// nesting in the bytes, so the height of what is built is bounded as well.
bool ObjectStream::taller(int& height, const JavaValue& child) {
  // A parent is one level taller than its tallest child, so a child of height 3 makes it at least
  // 4. Passing kMaxNesting fails the whole read.
  if (child.height + 1 > height) height = child.height + 1;
  if (height > kMaxNesting) return fail("too deep");
  return true;
}

// Always returns false so that callers can write return fail(...). Only the latest text is kept.
bool ObjectStream::fail(std::string text) {
  error_ = std::move(text);
  return false;
}

bool ObjectStream::value(JavaValuePtr& out) {
  Nesting nesting(depth_);
  if (nesting.too_deep()) return fail("too deep");
  // The tag's offset is taken before the tag is read, for the error text of an unknown tag.
  const std::size_t at = position();
  std::uint8_t tag = 0;
  if (!u8(tag)) return false;
  switch (tag) {
    case kTcNull:
      out = null_;
      return true;
    case kTcReference: {
      std::size_t index = 0;
      if (!reference(index)) return false;
      // reference() has already checked that the index is in range.
      Handle& h = handles_[index];
      // A reference to a class descriptor reads as a text node holding its class name.
      if (h.desc) {
        // Made once per descriptor: every further reference shares it.
        if (!h.desc_name) h.desc_name = make_value(h.desc->class_name);
        out = h.desc_name;
      } else if (h.value) {
        out = h.value;
      } else {
        out = null_;  // its slot is still under construction
      }
      return true;
    }
    case kTcObject:
      return object(out);
    case kTcString:
    case kTcLongString: {
      std::string text;
      if (!(tag == kTcString ? utf(text) : long_utf(text))) return false;
      out = make_value(std::move(text));
      // A string takes its handle only after its bytes are read, because nothing inside it can
      // refer back to it.
      handles_[new_handle()].value = out;
      return true;
    }
    case kTcArray:
      return array(out);
    case kTcBlockData:
    case kTcBlockDataLong: {
      std::uint64_t length = 0;
      // Block data met outside an annotation is skipped and reads as null.
      if (!block_length(tag, length) || !skip(length)) return false;
      out = null_;
      return true;
    }
    case kTcEnum:
      return enum_constant(out);
    default:
      return fail("tag " + hex_byte(tag) + " at " + std::to_string(at));
  }
}

bool ObjectStream::object(JavaValuePtr& out) {
  ClassDescPtr desc;
  if (!class_desc(desc)) return false;
  if (!desc) return fail("object without class");
  // The handle is reserved before the fields are read so that numbering follows the stream. A
  // reference to this object from inside its own fields therefore finds an empty slot and yields
  // null_.
  const std::size_t slot = new_handle();

  std::vector<const ClassDesc*> chain;
  for (const ClassDesc* c = desc.get(); c != nullptr; c = c->superclass.get()) chain.push_back(c);
  // The chain is collected from the object's own class upward, then reversed, so fields are read
  // topmost superclass first, in the order the stream writes them.
  std::reverse(chain.begin(), chain.end());

  JavaObject obj;
  obj.desc = desc;
  int height = 1;
  for (const ClassDesc* c : chain) {
    // An externalizable class anywhere in the chain ends the whole read.
    if (c->flags & kScExternalizable) return fail("externalizable");
    for (const FieldDesc& f : c->fields) {
      JavaValuePtr v;
      if (!field_value(f.type_code, v)) return false;
      if (!taller(height, *v)) return false;
      // The view points into a descriptor of the chain, which obj.desc keeps alive through its
      // superclass pointers.
      obj.fields.push_back({std::string_view(f.name), std::move(v)});
    }
    if (c->flags & kScWriteMethod) {
      // Block data from every class in the chain is appended into the one annotation vector.
      if (!annotation(&obj.annotation)) return false;
    }
  }
  auto made = std::make_shared<JavaValue>();
  made->value = std::move(obj);
  made->height = height;
  out = std::move(made);
  // The slot is filled only now, so earlier references to it saw null.
  handles_[slot].value = out;
  return true;
}

bool ObjectStream::array(JavaValuePtr& out) {
  ClassDescPtr desc;
  if (!class_desc(desc)) return false;
  if (!desc) return fail("array without class");
  const std::size_t slot = new_handle();
  std::uint32_t length = 0;
  if (!u32(length)) return false;
  // The length is rejected before anything is reserved or read.
  if (length > kMaxArrayLength) return fail("array too big");
  // The element kind comes from the second character of the array class name: "[I" gives 'I' and
  // "[Ljava..." gives 'L'. A name shorter than two characters is read as objects.
  const std::uint8_t type_code =
      desc->class_name.size() < 2 ? 'L' : static_cast<std::uint8_t>(desc->class_name[1]);

  JavaArray arr;
  // Every element takes at least one byte, so the bytes left bound what a
  // truthful length can need; a lying one must not reserve more.
  arr.elements.reserve(std::min<std::size_t>(length, cursor_.remaining()));
  int height = 1;
  for (std::uint32_t i = 0; i < length; ++i) {
    JavaValuePtr v;
    if (!field_value(type_code, v)) return false;
    if (!taller(height, *v)) return false;
    arr.elements.push_back(std::move(v));
  }
  auto made = std::make_shared<JavaValue>();
  made->value = std::move(arr);
  made->height = height;
  out = std::move(made);
  handles_[slot].value = out;
  return true;
}

bool ObjectStream::enum_constant(JavaValuePtr& out) {
  ClassDescPtr desc;
  if (!class_desc(desc)) return false;
  // The slot is reserved after the class descriptor and before the name, in stream handle order.
  const std::size_t slot = new_handle();
  JavaValuePtr name;
  if (!value(name)) return false;
  // A name given by reference would be copied into every constant that
  // names it; one constant per name node is shared instead.
  JavaValuePtr& shared = enum_by_name_[name.get()];
  if (!shared) {
    JavaEnumConstant constant;
    if (const std::string* t = name->text()) {
      constant.name = *t;
    } else if (const JavaEnumConstant* e = name->enum_constant()) {
      constant.name = e->name;
    }
    shared = make_value(std::move(constant));
  }
  out = shared;
  handles_[slot].value = out;
  return true;
}

bool ObjectStream::class_desc(ClassDescPtr& out) {
  Nesting nesting(depth_);
  if (nesting.too_deep()) return fail("too deep");
  std::uint8_t tag = 0;
  if (!u8(tag)) return false;
  switch (tag) {
    case kTcNull:
      out = nullptr;
      return true;
    case kTcReference: {
      std::size_t index = 0;
      if (!reference(index)) return false;
      // A reference to an ordinary value cannot stand for a class.
      if (!handles_[index].desc) return fail("ref is not a class");
      out = handles_[index].desc;
      return true;
    }
    case kTcClassDesc:
      return new_class_desc(out);
    default:
      return fail("class desc tag " + hex_byte(tag));
  }
}

bool ObjectStream::new_class_desc(ClassDescPtr& out) {
  auto desc = std::make_shared<ClassDesc>();
  if (!utf(desc->class_name)) return false;
  if (!skip(8)) return false;  // serial version number, deliberately unchecked
  // The handle is taken after the class name and serial number but filled only at the end. A
  // reference to this descriptor from its own fields or annotation therefore fails as "ref is not
  // a class".
  const std::size_t slot = new_handle();
  if (!u8(desc->flags)) return false;
  std::uint16_t count = 0;
  if (!u16(count)) return false;
  // Each field takes at least three bytes; reserve no more than can follow.
  desc->fields.reserve(std::min<std::size_t>(count, cursor_.remaining() / 3));
  for (std::uint16_t i = 0; i < count; ++i) {
    FieldDesc f;
    if (!u8(f.type_code)) return false;
    if (!utf(f.name)) return false;
    if (f.type_code == '[' || f.type_code == 'L') {
      JavaValuePtr field_class;
      // The field's class name is read only so that its handle is counted, then discarded.
      if (!value(field_class)) return false;
    }
    desc->fields.push_back(std::move(f));
  }
  // The class annotation is read and dropped; passing nullptr means its block data is not kept.
  if (!annotation(nullptr)) return false;
  ClassDescPtr super;
  if (!class_desc(super)) return false;
  if (super) {
    // A chain built through references is not bounded by the nesting depth,
    // and every object of the class walks it.
    if (super->chain_length >= kMaxNesting) return fail("too deep");
    // For example, a superclass with chain_length 2 makes this descriptor's 3.
    desc->chain_length = super->chain_length + 1;
  }
  desc->superclass = std::move(super);
  out = std::move(desc);
  handles_[slot].desc = out;
  return true;
}

bool ObjectStream::field_value(std::uint8_t type_code, JavaValuePtr& out) {
  switch (type_code) {
    case 'B': {
      std::uint8_t v = 0;
      if (!u8(v)) return false;
      // Byte, short and int are sign-extended from their widths. Char is zero-extended, so 0xFFFF
      // gives 65535 while the same bits as 'S' give -1.
      out = make_value(static_cast<std::int64_t>(static_cast<std::int8_t>(v)));
      return true;
    }
    case 'C': {
      std::uint16_t v = 0;
      if (!u16(v)) return false;
      out = make_value(static_cast<std::int64_t>(v));
      return true;
    }
    case 'S': {
      std::uint16_t v = 0;
      if (!u16(v)) return false;
      out = make_value(static_cast<std::int64_t>(static_cast<std::int16_t>(v)));
      return true;
    }
    case 'I': {
      std::uint32_t v = 0;
      if (!u32(v)) return false;
      out = make_value(static_cast<std::int64_t>(static_cast<std::int32_t>(v)));
      return true;
    }
    case 'J': {
      std::uint64_t v = 0;
      if (!u64(v)) return false;
      out = make_value(static_cast<std::int64_t>(v));
      return true;
    }
    case 'F': {
      std::uint32_t v = 0;
      if (!u32(v)) return false;
      // The float is widened to double exactly, NaN bits aside.
      out = make_value(static_cast<double>(std::bit_cast<float>(v)));
      return true;
    }
    case 'D': {
      std::uint64_t v = 0;
      if (!u64(v)) return false;
      out = make_value(std::bit_cast<double>(v));
      return true;
    }
    case 'Z': {
      std::uint8_t v = 0;
      if (!u8(v)) return false;
      // Any nonzero byte reads as true.
      out = make_value(v != 0);
      return true;
    }
    case 'L':
    case '[':
      return value(out);
    default:
      return fail("field type " + std::to_string(type_code));
  }
}

bool ObjectStream::annotation(std::vector<std::byte>* out) {
  for (;;) {
    // Running out of bytes before the end marker is an error, not an empty annotation.
    if (cursor_.empty()) return fail("eof");
    // The tag is peeked, not consumed, because a tag that is not block data must be read again by
    // value().
    const std::uint8_t tag = cursor_.u8_at(0);
    if (tag == kTcEndBlockData) {
      cursor_.skip(1);
      return true;
    }
    if (tag == kTcBlockData || tag == kTcBlockDataLong) {
      cursor_.skip(1);
      std::uint64_t length = 0;
      std::span<const std::byte> data;
      if (!block_length(tag, length) || !bytes(length, data)) return false;
      if (out != nullptr) out->insert(out->end(), data.begin(), data.end());
      continue;
    }
    JavaValuePtr dropped;
    // Values inside an annotation are decoded so that their handles are counted, then dropped.
    if (!value(dropped)) return false;
  }
}

// The length after a block-data tag: one byte, or four for the long form.
bool ObjectStream::block_length(std::uint8_t tag, std::uint64_t& out) {
  // For example, kTcBlockData followed by byte 0x10 gives length 16. The long form reads a 32-bit
  // length.
  if (tag == kTcBlockData) {
    std::uint8_t n = 0;
    if (!u8(n)) return false;
    out = n;
    return true;
  }
  std::uint32_t n = 0;
  if (!u32(n)) return false;
  out = n;
  return true;
}

bool ObjectStream::reference(std::size_t& index) {
  std::uint32_t handle = 0;
  if (!u32(handle)) return false;
  // Wire handles count up from kBaseWireHandle, so base + 2 selects the third slot.
  if (handle < kBaseWireHandle) return fail("bad handle");
  index = handle - kBaseWireHandle;
  // A handle that is not yet assigned fails here rather than indexing past handles_.
  if (index >= handles_.size()) return fail("missing handle");
  return true;
}

bool ObjectStream::utf(std::string& out) {
  std::uint16_t length = 0;
  if (!u16(length)) return false;
  std::span<const std::byte> data;
  if (!bytes(length, data)) return false;
  out = as_text(data);
  return true;
}

bool ObjectStream::long_utf(std::string& out) {
  std::uint64_t length = 0;
  if (!u64(length)) return false;
  std::span<const std::byte> data;
  if (!bytes(length, data)) return false;
  out = as_text(data);
  return true;
}

bool ObjectStream::u8(std::uint8_t& out) {
  if (!cursor_.read_u8(out)) return fail("eof");
  return true;
}

bool ObjectStream::u16(std::uint16_t& out) {
  if (!cursor_.read_u16(out)) return fail("eof");
  return true;
}

bool ObjectStream::u32(std::uint32_t& out) {
  if (!cursor_.read_u32(out)) return fail("eof");
  return true;
}

bool ObjectStream::u64(std::uint64_t& out) {
  if (!cursor_.read_u64(out)) return fail("eof");
  return true;
}

bool ObjectStream::skip(std::uint64_t n) {
  // The length is compared with the bytes left before anything moves, so a
  // declared length of any size costs nothing when it lies.
  if (!cursor_.skip(n)) return fail("eof");
  return true;
}

bool ObjectStream::bytes(std::uint64_t n, std::span<const std::byte>& out) {
  if (!cursor_.read_bytes(n, out)) return fail("eof");
  return true;
}

// Slots are only ever appended, so the index returned equals the wire handle minus
// kBaseWireHandle.
std::size_t ObjectStream::new_handle() {
  handles_.push_back({});
  return handles_.size() - 1;
}

}  // namespace tavro::sabp
