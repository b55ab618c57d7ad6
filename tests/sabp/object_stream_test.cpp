/*
 * Tests ObjectStream, which opens a byte buffer of Java serialization data after checking its
 * header and then reads JavaValue trees from it one at a time. Each stream is written with
 * JavaStreamBuilder, read back through read_first, and compared either with a tree built by the
 * makers or with the exact error text. Tables cover accepted values, text decoding, refusals and
 * header checks. Separate tests cover the array length limit, reading several values in turn, and
 * an error that repeats on later reads.
 */
#include "sabp/object_stream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/java_stream_builder.h"
#include "java_value_maker.h"

namespace tavro::sabp {
namespace {

using testing::Arr;
using testing::Bool;
using testing::describe;
using testing::Enum;
using fixtures::FieldDef;
using testing::Float;
using fixtures::hex;
using testing::Int;
using fixtures::JavaStreamBuilder;
using testing::Null;
using testing::Obj;
using testing::Text;

// These are the class-descriptor flag bits of Java serialization: 0x02 marks a serializable class
// and 0x01 a class whose writeObject wrote extra data. Other rows combine them with 0x10 for enums
// (0x12), 0x04 for externalizable and 0x08 for block data.
constexpr std::uint8_t kSerializable = 0x02;
constexpr std::uint8_t kWriteMethod = 0x01;

// Returns "<no header>" when open refuses the buffer, and otherwise only the first value after the
// header.
Result<JavaValuePtr> read_first(const fixtures::Bytes& bytes) {
  std::optional<ObjectStream> s = ObjectStream::open(bytes);
  if (!s) return Error{"<no header>"};
  return s->read_java_value();
}

// write adds the stream's values after the header that the builder puts first, and expected is the
// tree the first value must equal.
struct AcceptRow {
  std::string name;
  std::function<void(JavaStreamBuilder&)> write;
  JavaValuePtr expected;
};

TEST(ObjectStreamTest, ReadsValues) {
  const std::vector<AcceptRow> rows = {
      {"null", [](auto& b) { b.null(); }, Null()},
      {"string", [](auto& b) { b.string("Kapitel 1.mp3"); }, Text("Kapitel 1.mp3")},
      {"long string", [](auto& b) { b.long_string(3, "abc"); }, Text("abc")},
      {"utf-8 text stays", [](auto& b) { b.string("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"); },
       Text("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC")},
      {"every primitive field",
       [](auto& b) {
         // The trailing null ends the superclass chain, so P has no superclass and its field
         // values follow right after.
         b.object()
             .class_desc("P", kSerializable,
                         {{'B', "b"}, {'C', "c"}, {'S', "s"}, {'I', "i"}, {'J', "j"}, {'F', "f"},
                          {'D', "d"}, {'Z', "z0"}, {'Z', "z2"}})
             .null();
         // The values sit on sign edges: byte 0xFF reads -1, char 0xFFFF stays 65535 because char
         // is unsigned, short 0x8000 reads -32768, int 0xFFFFFFFE reads -2 and long
         // 0x8000000000000000 reads INT64_MIN.
         b.u8(0xFF).u16(0xFFFF).u16(0x8000).u32(0xFFFFFFFE).u64(0x8000000000000000ULL);
         // A boolean byte of 2 reads as true, so the reader does not require exactly 1.
         b.f32(1.5f).f64(-2.25).u8(0).u8(2);
       },
       Obj("P", {{"b", Int(-1)},
                 {"c", Int(65535)},
                 {"s", Int(-32768)},
                 {"i", Int(-2)},
                 {"j", Int(INT64_MIN)},
                 {"f", Float(1.5)},
                 {"d", Float(-2.25)},
                 {"z0", Bool(false)},
                 {"z2", Bool(true)}})},
      {"superclass fields come first",
       [](auto& b) {
         // Child's descriptor comes first and Base follows as its superclass, but values are
         // stored from the top class down: Base's 1 and "n" come before Child's 2, in the data and
         // in the expected field order alike.
         b.object()
             .class_desc("com.x.Child", kSerializable, {{'I', "own"}})
             .class_desc("com.x.Base", kSerializable, {{'I', "base"}, {'L', "name", "Ljava/lang/String;"}})
             .null();
         b.u32(1).string("n").u32(2);
       },
       Obj("com.x.Child", {{"base", Int(1)}, {"name", Text("n")}, {"own", Int(2)}})},
      {"back reference to a string",
       [](auto& b) {
         b.array().class_desc("[Ljava.lang.String;", kSerializable, {}).null();
         // The descriptor takes handle 0 and the array handle 1, so the first string gets handle
         // 2.
         const auto first = b.next_handle() + 1;  // after the array's own slot
         b.array_length(2).string("same").reference(first);
       },
       Arr({Text("same"), Text("same")})},
      {"reference to a class descriptor is its name",
       [](auto& b) {
         b.array().class_desc("[Ljava.lang.Object;", kSerializable, {}).null();
         // Handle 0 is the array's class descriptor, and a reference to a descriptor reads as its
         // class name in text.
         b.array_length(1).reference(0);
       },
       Arr({Text("[Ljava.lang.Object;")})},
      {"reference to a slot under construction is null",
       [](auto& b) {
         b.object().class_desc("Node", kSerializable, {{'L', "self", "LNode;"}}).null();
         // The object's handle already exists while its fields are read, and a reference to it
         // reads as null, so the tree gets no cycle.
         b.reference(2);  // desc 0, field class string 1, the object 2
       },
       Obj("Node", {{"self", Null()}})},
      {"enum constant",
       [](auto& b) {
         // 0x12 marks an enum that is serializable. The constant's name follows as a string after
         // the descriptor chain.
         b.enum_constant().class_desc("State", 0x12, {}).class_desc("java.lang.Enum", 0x12, {}).null();
         b.string("FINISHED");
       },
       Enum("FINISHED")},
      {"enum constant named by a reference",
       [](auto& b) {
         b.array().class_desc("[Ljava.lang.Object;", kSerializable, {}).null();
         b.array_length(2).string("PLAYING");
         // The enum's name is a reference to the string "PLAYING" at handle 2 (descriptor 0, array
         // 1), so the first element stays text and the second becomes the enum constant.
         b.enum_constant().class_desc("State", 0x12, {}).null().reference(2);
       },
       Arr({Text("PLAYING"), Enum("PLAYING")})},
      {"enum constant with a name that is no text",
       [](auto& b) { b.enum_constant().null().u8(0x70); },
       Enum("")},
      {"int array", [](auto& b) { b.array().class_desc("[I", kSerializable, {}).null().array_length(2).u32(7).u32(0xFFFFFFFF); },
       Arr({Int(7), Int(-1)})},
      {"nested array element type from the name",
       [](auto& b) {
         // The element type comes from the class name: "[[B" holds arrays and "[B" holds bytes,
         // which are signed, so 0x80 reads as -128.
         b.array().class_desc("[[B", kSerializable, {}).null().array_length(1);
         b.array().class_desc("[B", kSerializable, {}).null().array_length(2).u8(1).u8(0x80);
       },
       Arr({Arr({Int(1), Int(-128)})})},
      {"one-byte class name reads objects", [](auto& b) { b.array().class_desc("X", kSerializable, {}).null().array_length(1).string("a"); },
       Arr({Text("a")})},
      {"block data where a value is expected is null", [](auto& b) { b.block_data("abc"); }, Null()},
      {"long block data where a value is expected is null", [](auto& b) { b.block_data_long(2, "ab"); }, Null()},
      {"write-method annotation bytes",
       [](auto& b) {
         // Because of the write-method flag, the reader expects the class's own data after its
         // fields, as block data up to an end marker, and keeps those raw bytes as the object's
         // annotation.
         b.object().class_desc("java.util.Date", kSerializable | kWriteMethod, {}).null();
         b.block_data(std::string("\x00\x00\x01\x86", 4)).end_block_data();
       },
       Obj("java.util.Date", {}, hex("00 00 01 86"))},
      {"annotations of the chain join in class order; values in them are dropped",
       [](auto& b) {
         // Annotations are read top class first: Top's annotation, then nothing for Mid since it
         // has no write-method flag, then Sub's field and Sub's annotation.
         b.object()
             .class_desc("Sub", kSerializable | kWriteMethod, {{'I', "x"}})
             .class_desc("Mid", kSerializable, {})
             .class_desc("Top", kSerializable | kWriteMethod, {})
             .null();
         b.block_data("T").string("dropped").end_block_data();  // Top
         b.u32(9);                                               // Sub's field
         // Sub's long block "S1" and short block "2" are joined to Top's "T", giving the
         // annotation "TS12".
         b.block_data_long(2, "S1").block_data("2").end_block_data();
       },
       Obj("Sub", {{"x", Int(9)}}, fixtures::str("TS12"))},
      {"class annotation holding values is skipped",
       [](auto& b) {
         // This descriptor is built by hand: tag 0x72, name "C", serial number 1, flags, one int
         // field "v".
         b.object().u8(0x72).utf("C").u64(1).u8(kSerializable).u16(1).u8('I').utf("v");
         // The class annotation holds a string and a block before its end marker, and the null
         // after it ends the superclass chain. The result keeps none of this annotation.
         b.string("note").block_data("zz").end_block_data().null();
         b.u32(5);
       },
       Obj("C", {{"v", Int(5)}})},
  };
  for (const AcceptRow& row : rows) {
    SCOPED_TRACE(row.name);
    JavaStreamBuilder b;
    // Each row writes into a fresh builder, so handle numbers always start at 0.
    row.write(b);
    const Result<JavaValuePtr> got = read_first(b.bytes());
    // ASSERT returns from the whole test, so a row whose read fails stops all rows after it.
    ASSERT_TRUE(got.ok()) << got.error().message;
    // Trees are compared by value, and both sides are printed through describe when they differ.
    EXPECT_TRUE(*got.value() == *row.expected) << describe(*got.value()) << "\nwanted " << describe(*row.expected);
  }
}

TEST(ObjectStreamTest, DecodesTextsAsUtf8WithReplacements) {
  const std::string R = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } rows[] = {
      {"empty", "", ""},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA7", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA7"},
      {"NUL byte kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"Java's two-byte zero", "a\xC0\x80z", "a" + R + R + "z"},
      {"Java's surrogate pair", "\xED\xA0\xBC\xED\xBE\xA7", R + R + R + R + R + R},
      {"lone continuation byte", "a\x80z", "a" + R + "z"},
      {"lead byte at the end", "ab\xE2", "ab" + R},
      {"cut three-byte sequence", "\xE2\x82z", R + "z"},
      {"overlong three-byte form", "\xE0\x80\xAF", R + R + R},
      {"above U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"good byte after a broken lead is kept", "\xC3" "A", R + "A"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Each text is read once as a short string (two-byte length) and once as a long string
    // (eight-byte length), and both must decode the same way.
    for (const bool long_form : {false, true}) {
      JavaStreamBuilder b;
      if (long_form) {
        b.long_string(row.bytes.size(), row.bytes);
      } else {
        b.string(row.bytes);
      }
      const Result<JavaValuePtr> got = read_first(b.bytes());
      ASSERT_TRUE(got.ok()) << got.error().message;
      // This guards the dereference on the next line, since a non-text value has no text.
      ASSERT_NE(got.value()->text(), nullptr);
      EXPECT_EQ(*got.value()->text(), row.text) << (long_form ? "long form" : "short form");
    }
  }
}

struct RefuseRow {
  std::string name;
  std::function<void(JavaStreamBuilder&)> write;
  std::string error;
};

// Offsets in the messages count from the start of the buffer, after a four-byte header. In the row
// that reads 0x7B inside an object, 32 is 4 header + 1 object tag + 1 descriptor tag + 3 for "A" +
// 8 serial number + 1 flags + 2 field count + 1 field type + 3 for "v" + 6 for the string "LB;" +
// 1 end of annotation + 1 null superclass.
TEST(ObjectStreamTest, RefusesWithItsText) {
  // The rows show that 1,000,001 elements is over the limit and that 0xFFFFFFFF counts as the
  // negative length -1. A declared length beyond the bytes, even 2^64-1, gives "eof". Handles
  // start at 0x7E0000, and a field type is reported by its character code, so 'X' shows as 88.
  const std::vector<RefuseRow> rows = {
      {"nothing after the header", [](auto&) {}, "eof"},
      {"reset where a value is expected", [](auto& b) { b.u8(0x79); }, "tag 0x79 at 4"},
      {"tag offset inside an object",
       [](auto& b) { b.object().class_desc("A", kSerializable, {{'L', "v", "LB;"}}).null().u8(0x7B); },
       "tag 0x7b at 32"},
      {"class tag", [](auto& b) { b.u8(0x76); }, "tag 0x76 at 4"},
      {"end of block data alone", [](auto& b) { b.u8(0x78); }, "tag 0x78 at 4"},
      {"unknown low tag", [](auto& b) { b.u8(0x05); }, "tag 0x5 at 4"},
      {"field of type X", [](auto& b) { b.object().class_desc("A", kSerializable, {{'X', "v"}}).null(); }, "field type 88"},
      {"object without class", [](auto& b) { b.object().null(); }, "object without class"},
      {"array without class", [](auto& b) { b.array().null(); }, "array without class"},
      {"array one past the limit",
       [](auto& b) { b.array().class_desc("[B", kSerializable, {}).null().array_length(1'000'001); },
       "array too big"},
      {"negative array length", [](auto& b) { b.array().class_desc("[B", kSerializable, {}).null().u32(0xFFFFFFFF); },
       "array too big"},
      {"array longer than its bytes", [](auto& b) { b.array().class_desc("[B", kSerializable, {}).null().array_length(1'000'000).u8(1); },
       "eof"},
      {"externalizable class", [](auto& b) { b.object().class_desc("E", 0x04 | 0x08, {}).null(); }, "externalizable"},
      {"externalizable superclass",
       [](auto& b) { b.object().class_desc("S", kSerializable, {}).class_desc("E", 0x0C, {}).null(); },
       "externalizable"},
      {"class reference to a string", [](auto& b) { 
         // handles: the descriptor 0, the array 1, the string 2
         b.array().class_desc("[Ljava.lang.Object;", kSerializable, {}).null().array_length(2).string("s").object().reference(2);
       },
       "ref is not a class"},
      {"class reference to a slot under construction",
       [](auto& b) { b.object().class_desc("A", kSerializable, {{'L', "v", "LA;"}}).null().object().reference(2); },
       "ref is not a class"},
      {"handle below the base", [](auto& b) { b.raw_reference(0x7DFFFF); }, "bad handle"},
      {"handle not yet given",
       [](auto& b) {
         // The descriptor has handle 0, the array 1 and "a" 2, so the base plus 3 has not been
         // given yet.
         b.array().class_desc("[Ljava.lang.Object;", kSerializable, {}).null().array_length(2);
         b.string("a").raw_reference(0x7E0003);  // handles 0 to 2 exist
       },
       "missing handle"},
      {"class descriptor tag", [](auto& b) { b.object().u8(0x74); }, "class desc tag 0x74"},
      {"proxy class descriptor", [](auto& b) { b.object().u8(0x7D); }, "class desc tag 0x7d"},
      {"stream ends inside a long field",
       [](auto& b) { b.object().class_desc("A", kSerializable, {{'J', "t"}}).null().u32(0); },
       "eof"},
      {"string longer than its bytes", [](auto& b) { b.u8(0x74).u16(10).raw("abc"); }, "eof"},
      {"long string of 2^62 bytes", [](auto& b) { b.long_string(1ULL << 62, "abc"); }, "eof"},
      {"long string of 2^64-1 bytes", [](auto& b) { b.long_string(~0ULL, "abc"); }, "eof"},
      {"long block data beyond the end", [](auto& b) { b.block_data_long(0xFFFFFFFF, "ab"); }, "eof"},
      {"annotation block beyond the end",
       [](auto& b) { b.object().class_desc("D", kSerializable | kWriteMethod, {}).null().block_data_long(0x7FFFFFFF, "x"); },
       "eof"},
      {"annotation without its end",
       [](auto& b) { b.object().class_desc("D", kSerializable | kWriteMethod, {}).null().block_data("abc"); },
       "eof"},
      {"serial number cut short", [](auto& b) { b.object().u8(0x72).utf("A").u32(0); }, "eof"},
  };
  for (const RefuseRow& row : rows) {
    SCOPED_TRACE(row.name);
    JavaStreamBuilder b;
    row.write(b);
    const Result<JavaValuePtr> got = read_first(b.bytes());
    // When a refused row does read, its value is printed to show what was read instead.
    ASSERT_FALSE(got.ok()) << describe(*got.value());
    EXPECT_EQ(got.error().message, row.error);
  }
}

// Only the magic AC ED with version 5 opens a stream, and bytes after the header are not needed to
// open one. Anything shorter, older or with other magic gives no stream at all.
TEST(ObjectStreamTest, HeaderDecidesWhetherAnythingIsRead) {
  const struct {
    std::string name;
    std::string hex;
    bool opens;
  } rows[] = {
      {"version 5", "ACED0005", true},
      {"version 4", "ACED0004 70", false},
      {"three bytes", "ACED00", false},
      {"empty", "", false},
      {"other magic", "CAFE0005 70", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ObjectStream::open(hex(row.hex)).has_value(), row.opens);
  }
}

TEST(ObjectStreamTest, AcceptsAnArrayAtTheLengthLimit) {
  JavaStreamBuilder b;
  b.array().class_desc("[B", kSerializable, {}).null().array_length(1'000'000);
  // One byte per element, exactly at the 1,000,000 limit that the refusal table shows one past.
  b.raw(std::string(1'000'000, '\x01'));
  const Result<JavaValuePtr> got = read_first(b.bytes());
  ASSERT_TRUE(got.ok()) << got.error().message;
  ASSERT_NE(got.value()->array(), nullptr);
  EXPECT_EQ(got.value()->array()->elements.size(), 1'000'000u);
}

TEST(ObjectStreamTest, LaterValuesFollowTheFirst) {
  JavaStreamBuilder b;
  // The string takes handle 0, so reference(0) names it again.
  b.string("one").reference(0).null();
  std::optional<ObjectStream> s = ObjectStream::open(b.bytes());
  ASSERT_TRUE(s);
  const auto first = s->read_java_value();
  const auto second = s->read_java_value();
  const auto third = s->read_java_value();
  const auto fourth = s->read_java_value();
  ASSERT_TRUE(first.ok() && second.ok() && third.ok());
  EXPECT_EQ(*first.value()->text(), "one");
  // The pointers themselves are compared, so a back reference returns the very node read first.
  EXPECT_EQ(first.value(), second.value()) << "a back reference is the same node";
  EXPECT_TRUE(third.value()->is_null());
  // After the last value the next read reports "eof".
  EXPECT_EQ(fourth.error().message, "eof");
}

TEST(ObjectStreamTest, AnErrorEndsTheStream) {
  JavaStreamBuilder b;
  b.u8(0x79).string("after");
  std::optional<ObjectStream> s = ObjectStream::open(b.bytes());
  ASSERT_TRUE(s);
  // The reader does not skip past the bad tag to the string after it: every later read gives the
  // same error again.
  EXPECT_EQ(s->read_java_value().error().message, "tag 0x79 at 4");
  EXPECT_EQ(s->read_java_value().error().message, "tag 0x79 at 4");
}

}  // namespace
}  // namespace tavro::sabp
