/*
 * Reads the first value of a Java serialization stream with ObjectStream, checks that it is an
 * object whose class name contains "BookData", and copies five of its fields into a SabpRecord.
 * Each field has its own helper that turns a missing or unexpected value into the record's
 * default. So an absent or odd field never fails the read; only a bad stream or a wrong top object
 * does.
 */
#include "sabp/sabp_record.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "base/byte_cursor.h"
#include "sabp/java_value.h"
#include "sabp/object_stream.h"
#include "text/ascii_case.h"

namespace tavro::sabp {
namespace {

constexpr double kMinSpeed = 0.3;
constexpr double kMaxSpeed = 4.0;
constexpr std::string_view kDateClass = "java.util.Date";

// Text or enum constant name; nullptr for anything else.
const std::string* text_of(const JavaValue* v) {
  if (v == nullptr) return nullptr;
  if (const std::string* t = v->text()) return t;
  if (const JavaEnumConstant* e = v->enum_constant()) return &e->name;
  return nullptr;
}

double speed_of(const JavaValue* v) {
  double speed = 1;
  if (v == nullptr) return speed;
  if (const double* f = v->floating()) {
    speed = *f;
  } else if (const std::int64_t* i = v->integer()) {
    speed = static_cast<double>(*i);
  }
  // NaN, infinities and any speed outside [0.3, 4] fall back to 1; e.g. a stored 5.0 gives 1, a
  // stored integer 2 gives 2.0.
  if (!std::isfinite(speed) || speed < kMinSpeed || speed > kMaxSpeed) return 1;
  return speed;
}

// A java.util.Date writes its time as one long in its own block data.
std::int64_t last_played_of(const JavaValue* v) {
  if (v == nullptr) return 0;
  if (const std::int64_t* i = v->integer()) return *i;
  const JavaObject* o = v->object();
  // Any other object, or an annotation shorter than 8 bytes, gives 0; otherwise the time is the
  // first 8 annotation bytes as u64_at reads them.
  if (o == nullptr || o->class_name() != kDateClass || o->annotation.size() < 8) return 0;
  return static_cast<std::int64_t>(ByteCursor(o->annotation).u64_at(0));
}

bool finished_of(const JavaValue* v) {
  const std::string* state = text_of(v);
  if (state == nullptr) return false;
  const std::string lower = text::ascii_lowered(*state);
  // Matched case-insensitively anywhere in the text or enum name, so "FINISHED" and "Completed"
  // both count.
  return lower.find("finish") != std::string::npos || lower.find("complete") != std::string::npos;
}

}  // namespace

std::optional<SabpRecord> read_sabp_positions(std::span<const std::byte> bytes) {
  std::optional<ObjectStream> stream = ObjectStream::open(bytes);
  if (!stream) return std::nullopt;
  Result<JavaValuePtr> top = stream->read_java_value();
  if (!top.ok()) return std::nullopt;
  const JavaValue& book = *top.value();
  const JavaObject* o = book.object();
  if (o == nullptr || o->class_name().find("BookData") == std::string::npos) return std::nullopt;

  SabpRecord r;
  if (const std::string* name = text_of(book.field("mFileName"))) r.file_name = *name;
  if (const JavaValue* pos = book.field("mFilePosition")) {
    // Negative positions are clamped to 0; a position that is not an integer keeps the default 0.
    if (const std::int64_t* i = pos->integer()) r.position = *i < 0 ? 0 : static_cast<double>(*i);
  }
  r.speed = speed_of(book.field("mPlaybackSpeed"));
  r.last_played = last_played_of(book.field("mLastPlaybackTime"));
  r.finished = finished_of(book.field("mBookState"));
  return r;
}

}  // namespace tavro::sabp
