// Streams built to hurt a reader: deep nesting, references fanned out into
// an exponential tree, lengths that lie, and every cut and byte flip of a
// good stream. Run under the sanitizers, a fault here is a crash or a leak.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fixtures/java_stream_builder.h"
#include "java_value_maker.h"
#include "sabp/object_stream.h"
#include "sabp/sabp_record.h"

namespace tavro::sabp {
namespace {

using fixtures::JavaStreamBuilder;

Result<JavaValuePtr> read_first(const fixtures::Bytes& bytes) {
  std::optional<ObjectStream> s = ObjectStream::open(bytes);
  if (!s) return Error{"<no header>"};
  return s->read_java_value();
}

// `levels` arrays, each the only element of the one before.
fixtures::Bytes nested_arrays(int levels) {
  JavaStreamBuilder b;
  b.array().class_desc("[Ljava.lang.Object;", 0x02, {}).null().array_length(1);
  const std::uint32_t desc = 0;
  for (int i = 1; i < levels; ++i) b.array().reference(desc).array_length(1);
  b.null();
  return b.bytes();
}

// `levels` objects, each the field of the one before.
fixtures::Bytes nested_objects(int levels) {
  JavaStreamBuilder b;
  b.object().class_desc("Node", 0x02, {{'L', "next", "LNode;"}}).null();
  for (int i = 1; i < levels; ++i) b.object().reference(0);
  b.null();
  return b.bytes();
}

// `levels` class descriptors, each the superclass of the one before.
fixtures::Bytes nested_superclasses(int levels) {
  JavaStreamBuilder b;
  b.object();
  for (int i = 0; i < levels; ++i) b.class_desc("C" + std::to_string(i), 0x02, {});
  b.null();
  return b.bytes();
}

// Objects of classes C0..C(n-1), each class naming the one before as its
// superclass by a back reference, so the chain grows without nesting.
fixtures::Bytes chain_by_references(int classes) {
  JavaStreamBuilder b;
  b.array().class_desc("[Ljava.lang.Object;", 0x02, {}).null();
  b.take_handle();  // the array's slot
  b.array_length(static_cast<std::uint32_t>(classes));
  std::uint32_t previous = 0;
  for (int i = 0; i < classes; ++i) {
    b.object();
    const std::uint32_t desc = b.next_handle();
    b.class_desc("C" + std::to_string(i), 0x02, {});
    if (i == 0) {
      b.null();
    } else {
      b.reference(previous);
    }
    b.take_handle();  // the object's slot
    previous = desc;
  }
  return b.bytes();
}

// An Object[] whose element k is an array holding element k-1 by a back
// reference: no nesting in the bytes, yet a chain `count` values tall.
fixtures::Bytes tower_by_references(int count) {
  JavaStreamBuilder b;
  b.array().class_desc("[Ljava.lang.Object;", 0x02, {}).null();
  b.take_handle();  // the outer array
  b.array_length(static_cast<std::uint32_t>(count));
  b.array().reference(0).array_length(0);
  std::uint32_t previous = b.take_handle();
  for (int i = 1; i < count; ++i) {
    b.array().reference(0);
    const std::uint32_t self = b.take_handle();
    b.array_length(1).reference(previous);
    previous = self;
  }
  return b.bytes();
}

TEST(HostileStreamTest, NestingIsBounded) {
  const struct {
    std::string name;
    fixtures::Bytes bytes;
    std::string error;  // empty: read
  } rows[] = {
      {"50 nested arrays", nested_arrays(50), ""},
      {"100000 nested arrays", nested_arrays(100000), "too deep"},
      {"50 nested objects", nested_objects(50), ""},
      {"100000 nested objects", nested_objects(100000), "too deep"},
      {"40 nested superclasses", nested_superclasses(40), ""},
      {"100000 nested superclasses", nested_superclasses(100000), "too deep"},
      {"a chain of 60 classes by reference", chain_by_references(60), ""},
      {"a chain of 5000 classes by reference", chain_by_references(5000), "too deep"},
      {"a tower of 60 values by reference", tower_by_references(60), ""},
      {"a tower of 20000 values by reference", tower_by_references(20000), "too deep"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto got = read_first(row.bytes);
    if (row.error.empty()) {
      EXPECT_TRUE(got.ok()) << got.error().message;
    } else {
      EXPECT_EQ(got.error().message, row.error);
    }
  }
}

TEST(HostileStreamTest, SuperclassChainKeepsItsOrderThroughReferences) {
  const auto got = read_first(chain_by_references(3));
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& elements = got.value()->array()->elements;
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[2]->object()->class_name(), "C2");
}

// Level 0 is an array of 16 strings; level k holds 16 references to level
// k-1. Copied out, level 8 would be 16^9 (about 6.9e10) nodes.
TEST(HostileStreamTest, ReferenceFanOutIsShared) {
  constexpr int kFan = 16;
  constexpr int kLevels = 9;
  JavaStreamBuilder b;
  b.array().class_desc("[Ljava.lang.Object;", 0x02, {}).null();
  b.array_length(kLevels);
  const std::uint32_t desc = 0;
  b.take_handle();  // the outer array
  std::uint32_t previous = 0;
  for (int level = 0; level < kLevels; ++level) {
    b.array().reference(desc);
    const std::uint32_t self = b.take_handle();
    b.array_length(kFan);
    for (int i = 0; i < kFan; ++i) {
      if (level == 0) {
        b.string("s" + std::to_string(i));
      } else {
        b.reference(previous);
      }
    }
    previous = self;
  }
  const auto got = read_first(b.bytes());
  ASSERT_TRUE(got.ok()) << got.error().message;
  const auto& levels = got.value()->array()->elements;
  ASSERT_EQ(levels.size(), static_cast<std::size_t>(kLevels));
  const JavaArray* top = levels.back()->array();
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->elements.size(), static_cast<std::size_t>(kFan));
  std::set<const JavaValue*> distinct;
  for (const auto& e : top->elements) distinct.insert(e.get());
  EXPECT_EQ(distinct.size(), 1u) << "every reference names the one stored node";
  EXPECT_EQ(top->elements[0].get(), levels[kLevels - 2].get());
}

// A long name given once and named again by a few bytes each time: copied
// out, 5000 references to 60000 bytes would be 300 MB.
TEST(HostileStreamTest, RepeatedNamesAreShared) {
  constexpr int kCount = 5000;
  const std::string long_name(60000, 'N');
  const auto elements_of = [](const Result<JavaValuePtr>& got) -> const std::vector<JavaValuePtr>& {
    static const std::vector<JavaValuePtr> kNone;
    if (!got.ok() || got.value()->array() == nullptr) return kNone;
    return got.value()->array()->elements;
  };
  // An Object[] of kCount elements; `first` writes element 0, `rest` the others.
  const auto stream = [&](const std::function<void(JavaStreamBuilder&)>& first,
                          const std::function<void(JavaStreamBuilder&)>& rest) {
    JavaStreamBuilder b;
    b.array().class_desc("[Ljava.lang.Object;", 0x02, {}).null().array_length(kCount);
    first(b);
    for (int i = 1; i < kCount; ++i) rest(b);
    return b.bytes();
  };

  {
    SCOPED_TRACE("class and field names of objects");
    // handles: Object[] desc 0, the array 1, the long class 2
    const auto got = read_first(stream(
        [&](auto& b) { b.object().class_desc(long_name, 0x02, {{'B', long_name}}).null().u8(1); },
        [](auto& b) { b.object().reference(2).u8(1); }));
    const auto& objects = elements_of(got);
    ASSERT_EQ(objects.size(), static_cast<std::size_t>(kCount)) << got.error().message;
    const JavaObject& first = *objects[0]->object();
    for (const auto& o : objects) {
      ASSERT_EQ(o->object()->class_name().data(), first.class_name().data());
      ASSERT_EQ(o->object()->fields[0].name.data(), first.fields[0].name.data());
    }
    EXPECT_EQ(first.class_name(), long_name);
  }
  {
    SCOPED_TRACE("class descriptor named where a value is expected");
    const auto got = read_first(stream(
        [&](auto& b) { b.object().class_desc(long_name, 0x02, {}).null(); },
        [](auto& b) { b.reference(2); }));
    const auto& values = elements_of(got);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kCount)) << got.error().message;
    EXPECT_EQ(*values[1]->text(), long_name);
    for (std::size_t i = 2; i < values.size(); ++i) ASSERT_EQ(values[i].get(), values[1].get());
  }
  {
    SCOPED_TRACE("enum constants named by one long text");
    // handles: Object[] desc 0, the array 1, the text 2, the enum's desc 3
    const auto got = read_first(stream(
        [&](auto& b) { b.long_string(long_name.size(), long_name); },
        [](auto& b) { b.enum_constant().null().reference(2); }));
    const auto& values = elements_of(got);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kCount)) << got.error().message;
    EXPECT_EQ(values[1]->enum_constant()->name, long_name);
    for (std::size_t i = 2; i < values.size(); ++i) ASSERT_EQ(values[i].get(), values[1].get());
  }
}

TEST(HostileStreamTest, LyingLengthsFailWithoutReading) {
  const struct {
    std::string name;
    std::function<void(JavaStreamBuilder&)> write;
  } rows[] = {
      {"long string of 2^62 bytes", [](auto& b) { b.long_string(1ULL << 62, "abc"); }},
      {"string of 65535 bytes with 3 there", [](auto& b) { b.u8(0x74).u16(0xFFFF).raw("abc"); }},
      {"array of a million longs with 8 bytes there",
       [](auto& b) { b.array().class_desc("[J", 0x02, {}).null().array_length(1'000'000).u64(1); }},
      {"class with 65535 fields and one there",
       [](auto& b) { b.object().u8(0x72).utf("C").u64(0).u8(0x02).u16(0xFFFF).u8('I').utf("a"); }},
      {"annotation block of 4 GiB",
       [](auto& b) { b.object().class_desc("D", 0x03, {}).null().block_data_long(0xFFFFFFFF, "x"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    JavaStreamBuilder b;
    row.write(b);
    EXPECT_EQ(read_first(b.bytes()).error().message, "eof");
  }
}

fixtures::Bytes rich_stream() {
  using fixtures::be64;
  JavaStreamBuilder b;
  b.object()
      .class_desc("app.BookData", 0x03,
                  {{'J', "mFilePosition"}, {'F', "mPlaybackSpeed"}, {'Z', "mDone"},
                   {'L', "mFileName", "Ljava/lang/String;"}, {'L', "mBookState", "Lapp/State;"},
                   {'L', "mLastPlaybackTime", "Ljava/util/Date;"}, {'[', "mMarks", "[Ljava/lang/Object;"}})
      .class_desc("app.Base", 0x02, {{'I', "mVersion"}})
      .null();
  b.take_handle();  // the object's slot
  b.u32(3);                                     // mVersion
  b.u64(754).f32(1.25f).u8(1);                  // own primitives
  const std::uint32_t file_name = b.next_handle();
  b.string("03.mp3");
  b.enum_constant().class_desc("app.State", 0x12, {}).class_desc("java.lang.Enum", 0x12, {}).null().string("FINISHED");
  b.object().class_desc("java.util.Date", 0x03, {}).null().block_data(be64(1700000000123)).end_block_data();
  b.array().class_desc("[Ljava.lang.Object;", 0x02, {}).null().array_length(3);
  b.string("note").reference(file_name).block_data_long(1, "z");
  b.block_data("tail").end_block_data();                  // app.BookData's own writeObject data
  return b.bytes();
}

TEST(HostileStreamTest, RichStreamReads) {
  const auto got = read_sabp_positions(rich_stream());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->file_name, "03.mp3");
  EXPECT_EQ(got->position, 754);
  EXPECT_EQ(got->speed, 1.25);
  EXPECT_EQ(got->last_played, 1700000000123);
  EXPECT_TRUE(got->finished);
  const auto value = read_first(rich_stream());
  ASSERT_TRUE(value.ok()) << value.error().message;
  const JavaArray* marks = value.value()->field("mMarks")->array();
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->elements.size(), 3u);
  ASSERT_NE(marks->elements[1]->text(), nullptr) << testing::describe(*value.value());
  EXPECT_EQ(*marks->elements[1]->text(), "03.mp3");
  EXPECT_TRUE(marks->elements[2]->is_null());
  EXPECT_EQ(value.value()->object()->annotation, fixtures::str("tail"));
}

TEST(HostileStreamTest, EveryCutOfAGoodStreamIsRefused) {
  const fixtures::Bytes whole = rich_stream();
  ASSERT_TRUE(read_first(whole).ok());
  for (std::size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE("first " + std::to_string(n) + " bytes");
    const fixtures::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(read_sabp_positions(cut).has_value());
    if (n >= 4) {
      EXPECT_EQ(read_first(cut).error().message, "eof");
    }
  }
}

// No expectation beyond surviving: each changed byte must end in a value or
// an error text, never in a crash, a hang or a sanitizer report.
TEST(HostileStreamTest, EveryByteChangedStillEndsCleanly) {
  const fixtures::Bytes whole = rich_stream();
  for (std::size_t i = 0; i < whole.size(); ++i) {
    for (std::byte flip : {std::byte{0x01}, std::byte{0x80}, std::byte{0xFF}}) {
      fixtures::Bytes bent = whole;
      bent[i] ^= flip;
      const auto got = read_first(bent);
      EXPECT_TRUE(got.ok() || !got.error().message.empty());
      read_sabp_positions(bent);
    }
  }
}

}  // namespace
}  // namespace tavro::sabp
