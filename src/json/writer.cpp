/*
 * Builds compact JSON text. The free functions escape strings and compute the size of their
 * escaped form. Writer appends tokens to its own buffer and calls separate() before every value or
 * key, so commas fall between siblings. Opening a container or writing a key clears the comma
 * flag, so the first element or the member's value follows directly. Closing a container sets the
 * flag, so the next sibling gets a comma. value() walks a Value recursively and writes object
 * members in the map's key order.
 */
#include "json/writer.h"

#include <charconv>

namespace tavro::json {
namespace {

// Control bytes without a short escape are written with lower-case hex digits.
constexpr char kHex[] = "0123456789abcdef";

bool needs_escape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: {
      char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(u, 6);
    }
  }
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  // run marks the start of bytes not yet copied, so unescaped stretches are appended in one call
  // rather than byte by byte.
  const char* run = p;
  for (; p < end; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (!needs_escape(c)) continue;
    out.append(run, p);
    append_escape(out, c);
    run = p + 1;
  }
  out.append(run, end);
  out += '"';
}

std::size_t string_text_size(std::string_view text) {
  std::size_t size = 2;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (!needs_escape(c)) {
      size += 1;
    } else if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      size += 2;
    } else {
      size += 6;
    }
  }
  return size;
}

void Writer::begin_object() {
  separate();
  out_ += '{';
  need_comma_ = false;
}

void Writer::end_object() {
  out_ += '}';
  need_comma_ = true;
}

void Writer::begin_array() {
  separate();
  out_ += '[';
  need_comma_ = false;
}

void Writer::end_array() {
  out_ += ']';
  need_comma_ = true;
}

void Writer::key(std::string_view name) {
  separate();
  append_string(out_, name);
  out_ += ':';
  // Cleared so that the member's value, which calls separate(), writes no comma after the colon.
  need_comma_ = false;
}

void Writer::string(std::string_view text) {
  separate();
  append_string(out_, text);
}

void Writer::uint(std::uint64_t u) {
  separate();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, r.ptr);
}

void Writer::integer(std::int64_t i) {
  separate();
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void Writer::number(double d) {
  separate();
  append_float(out_, d);
}

void Writer::boolean(bool b) {
  separate();
  out_ += b ? "true" : "false";
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::raw(std::string_view json) {
  separate();
  out_ += json;
}

void Writer::value(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::kNull: null(); return;
    case Value::Kind::kBool: boolean(*v.as_bool()); return;
    case Value::Kind::kInt: integer(*v.as_int()); return;
    case Value::Kind::kUint: uint(*v.as_uint()); return;
    case Value::Kind::kFloat: number(*v.as_float()); return;
    case Value::Kind::kString: string(*v.as_string()); return;
    case Value::Kind::kArray:
      begin_array();
      for (const Value& e : *v.as_array()) value(e);
      end_array();
      return;
    case Value::Kind::kObject:
      begin_object();
      for (const auto& [k, e] : *v.as_object()) {
        key(k);
        value(e);
      }
      end_object();
      return;
  }
}

std::string write_json(const Value& v) {
  Writer w;
  w.value(v);
  return w.take();
}

std::string write_string_array(const std::vector<std::string>& texts) {
  Writer w;
  w.begin_array();
  for (const std::string& t : texts) w.string(t);
  w.end_array();
  return w.take();
}

}  // namespace tavro::json
