/*
 * Builds the test streams for position files. Each FieldValue pairs a field definition with a
 * function that writes that field's value. book_stream puts all definitions into one class
 * descriptor, then calls the writers in the same order, so the values always line up with the
 * definitions. position_stream fills the five usual fields from PositionFields, with the time
 * written as a java.util.Date.
 */
#include "position_stream.h"

#include <utility>

namespace tavro::sabp::testing {

FieldValue long_field(std::string name, std::int64_t v) {
  // The cast keeps the bit pattern, so -30 is written as its two's-complement eight bytes.
  return {{'J', std::move(name)}, [v](JavaStreamBuilder& b) { b.u64(static_cast<std::uint64_t>(v)); }};
}
FieldValue int_field(std::string name, std::int32_t v) {
  return {{'I', std::move(name)}, [v](JavaStreamBuilder& b) { b.u32(static_cast<std::uint32_t>(v)); }};
}
FieldValue float_field(std::string name, float v) {
  return {{'F', std::move(name)}, [v](JavaStreamBuilder& b) { b.f32(v); }};
}
FieldValue double_field(std::string name, double v) {
  return {{'D', std::move(name)}, [v](JavaStreamBuilder& b) { b.f64(v); }};
}
FieldValue text_field(std::string name, std::string v) {
  // Object fields carry their class in JVM form, with slashes and a trailing semicolon.
  return {{'L', std::move(name), "Ljava/lang/String;"}, [v](JavaStreamBuilder& b) { b.string(v); }};
}
FieldValue enum_field(std::string name, std::string constant) {
  return {{'L', std::move(name), "Lplayer/State;"}, [constant](JavaStreamBuilder& b) {
            // 0x12 flags an enum that is serializable, and the constant's name follows the
            // descriptor chain.
            b.enum_constant().class_desc("player.State", 0x12, {}).class_desc("java.lang.Enum", 0x12, {}).null();
            b.string(constant);
          }};
}
FieldValue null_field(std::string name) {
  return {{'L', std::move(name), "Ljava/lang/Object;"}, [](JavaStreamBuilder& b) { b.null(); }};
}
FieldValue annotated_field(std::string name, std::string class_name, std::string annotation) {
  return {{'L', std::move(name), "Ljava/util/Date;"}, [class_name, annotation](JavaStreamBuilder& b) {
            // 0x03 is serializable plus write-method, so the reader expects the annotation block
            // right after the object's (empty) fields, and end_block_data closes it.
            b.object().class_desc(class_name, 0x03, {}).null();
            b.block_data(annotation).end_block_data();
          }};
}
FieldValue date_field(std::string name, std::int64_t ms) {
  return annotated_field(std::move(name), "java.util.Date", be64(ms));
}

std::vector<std::uint8_t> book_stream(const std::string& class_name, const std::vector<FieldValue>& fields) {
  JavaStreamBuilder b;
  std::vector<FieldDef> defs;
  for (const FieldValue& f : fields) defs.push_back(f.def);
  // The null ends the chain, so the object has no superclass.
  b.object().class_desc(class_name, 0x02, defs).null();
  for (const FieldValue& f : fields) f.write(b);
  return b.bytes();
}

std::vector<std::uint8_t> position_stream(const PositionFields& p) {
  return book_stream("player.BookData", {
                                            long_field("mFilePosition", p.position),
                                            double_field("mPlaybackSpeed", p.speed),
                                            text_field("mFileName", p.file_name),
                                            text_field("mBookState", p.state),
                                            date_field("mLastPlaybackTime", p.last_played),
                                        });
}

std::string be64(std::int64_t v) {
  std::string out(8, '\0');
  auto u = static_cast<std::uint64_t>(v);
  // The bytes fill from the last one back, the low eight bits each time, so 1000 (0x3E8) becomes
  // 00 00 00 00 00 00 03 E8.
  for (int i = 7; i >= 0; --i, u >>= 8) out[i] = static_cast<char>(u & 0xFF);
  return out;
}

}  // namespace tavro::sabp::testing
