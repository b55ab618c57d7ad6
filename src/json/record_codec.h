// Record codecs from one field table: each record lists its fields once, in
// declaration order, each with its JSON name, the member it maps to and its
// kind. The table drives the reader (both record forms), the writer and the
// texts of the reader's errors, so the three can never disagree.
//
//   constexpr json::Field<Chapter> kChapterFields[] = {
//       json::number<&Chapter::t>("t"), json::text<&Chapter::title>("title"), ...};
//   constexpr json::Codec<Chapter> kChapter{"struct Chapter", kChapterFields, 3};
//
// Kinds: text (std::string), texts (vector of std::string), uint (u64, u32,
// u16 or u8 by the member's type, range-checked), boolean, number (double,
// any JSON number), number_or_null (double; null reads as 0.0, because the
// writer turns a non-finite float into null and its file must still read
// back), list<M, codec> (vector of records), optional_record<M, codec>
// (std::optional of a record: null or the record).
//
// Reading, struct form: an object of the fields by name (unknown names are
// skipped, though their values must be well-formed; a name met twice is
// "duplicate field `x`"; after the closing brace the first missing required
// field is "missing field `x`"), or an array of the field values in order
// (fewer than the required fields or more than all of them is "invalid
// length N, expected struct X with K elements"). Any other value is
// "invalid type: <found>, expected struct X". Tuple form: the array only,
// every field required, both texts "a tuple of size K". Fields not read keep
// what the caller put in them (their defaults). Writing: an object with
// every field in order (a tuple: an array of the values).
//
// Tables are constant data; the functions share the caller's Reader or
// Writer and its thread rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"

namespace tavro::json {

template <class R>
struct Field {
  std::string_view name;
  bool (*read)(Reader& r, R& record);          // the value at the reader's position
  void (*write)(Writer& w, const R& record);   // the value only, after its key
};

enum class Form {
  kStruct,  // written as an object, read from an object or an array
  kTuple,   // written and read as an array only
};

// read_record marks the fields it has met in one 64-bit word.
inline constexpr std::size_t kMaxFields = 64;

template <class R>
struct Codec {
  // Made from the table itself, so its size is checked where it is known.
  template <std::size_t N>
    requires(N <= kMaxFields)
  constexpr Codec(std::string_view name, const Field<R> (&fields)[N], std::size_t required = 0,
                  Form form = Form::kStruct)
      : name(name), fields(fields), required(required), form(form) {}

  std::string_view name;             // "struct Book"; unused for tuples
  std::span<const Field<R>> fields;  // at most kMaxFields, in declaration order
  std::size_t required;              // leading fields that must be present
  Form form;
};

namespace detail {

template <class M>
struct MemberOf;
template <class R, class T>
struct MemberOf<T R::*> {
  using Record = R;
  using Type = T;
};
template <auto M>
using RecordOf = typename MemberOf<decltype(M)>::Record;
template <auto M>
using TypeOf = typename MemberOf<decltype(M)>::Type;

inline constexpr std::size_t kNotAField = static_cast<std::size_t>(-1);

// Index of `key` among the fields, trying `hint` first (writers list fields
// in order, so the next field is the likely one); kNotAField if none.
template <class R>
std::size_t field_index(std::span<const Field<R>> fields, std::string_view key, std::size_t hint) {
  if (hint < fields.size() && fields[hint].name == key) return hint;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == key) return i;
  }
  return kNotAField;
}

// The error texts, built only on the way out.
bool fail_not_record(Reader& r, std::string_view name, std::size_t count, Form form);
bool fail_length(Reader& r, std::size_t found, std::string_view name, std::size_t count, Form form);
bool fail_duplicate(Reader& r, std::string_view field);
bool fail_missing(Reader& r, std::string_view field);

bool read_number(Reader& r, double& out);
bool read_number_or_null(Reader& r, double& out);
bool read_u16(Reader& r, std::uint16_t& out);

}  // namespace detail

// One JSON array at the reader's position: `out` is emptied, then each
// element is appended and filled by `read_one(T&)`, which returns false on
// error.
template <class T, class ReadOne>
bool read_list(Reader& r, std::vector<T>& out, ReadOne&& read_one) {
  out.clear();
  if (!r.begin_array()) return false;
  while (r.next_element()) {
    out.emplace_back();
    if (!read_one(out.back())) return false;
  }
  return !r.failed();
}

// One JSON object at the reader's position, as a map from member name to
// value: `out` is emptied, then each member's value is filled by
// `read_one(Map::mapped_type&)`, which returns false on error, and put under
// its name. A name met twice keeps the later value.
template <class Map, class ReadOne>
bool read_map(Reader& r, Map& out, ReadOne&& read_one) {
  out.clear();
  if (!r.begin_object()) return false;
  std::string_view key;
  while (r.next_member(key)) {
    std::string name(key);  // the view dies with the next read
    typename Map::mapped_type one{};
    if (!read_one(one)) return false;
    out.insert_or_assign(std::move(name), std::move(one));
  }
  return !r.failed();
}

// One JSON object of the map's entries, in the map's iteration order, each
// value written by `write_one(const Map::mapped_type&)`.
template <class Map, class WriteOne>
void write_map(Writer& w, const Map& map, WriteOne&& write_one) {
  w.begin_object();
  for (const auto& [name, one] : map) {
    w.key(name);
    write_one(one);
  }
  w.end_object();
}

// One record at the reader's position, in either form.
template <class R>
bool read_record(Reader& r, const Codec<R>& codec, R& out) {
  const std::span<const Field<R>> fields = codec.fields;
  const Reader::Next next = r.peek();
  if (next == Reader::Next::kObject && codec.form == Form::kStruct) {
    if (!r.begin_object()) return false;
    std::uint64_t seen = 0;
    std::size_t hint = 0;
    std::string_view key;
    while (r.next_member(key)) {
      const std::size_t i = detail::field_index(fields, key, hint);
      if (i == detail::kNotAField) {
        if (!r.skip_value()) return false;
        continue;
      }
      if (seen & (std::uint64_t{1} << i)) return detail::fail_duplicate(r, fields[i].name);
      seen |= std::uint64_t{1} << i;
      hint = i + 1;
      if (!fields[i].read(r, out)) return false;
    }
    if (r.failed()) return false;
    for (std::size_t i = 0; i < codec.required; ++i) {
      if (!(seen & (std::uint64_t{1} << i))) return detail::fail_missing(r, fields[i].name);
    }
    return true;
  }
  if (next == Reader::Next::kArray) {
    if (!r.begin_array()) return false;
    std::size_t count = 0;
    while (r.next_element()) {
      // Surplus elements are counted so the message gives the real length.
      const bool ok = count < fields.size() ? fields[count].read(r, out) : r.skip_value();
      if (!ok) return false;
      ++count;
    }
    if (r.failed()) return false;
    if (count < codec.required || count > fields.size()) {
      return detail::fail_length(r, count, codec.name, fields.size(), codec.form);
    }
    return true;
  }
  return detail::fail_not_record(r, codec.name, fields.size(), codec.form);
}

// One JSON array of records at the reader's position.
template <class R>
bool read_records(Reader& r, const Codec<R>& codec, std::vector<R>& out) {
  return read_list(r, out, [&](R& one) { return read_record(r, codec, one); });
}

template <class R>
void write_record(Writer& w, const Codec<R>& codec, const R& record) {
  if (codec.form == Form::kTuple) {
    w.begin_array();
    for (const Field<R>& f : codec.fields) f.write(w, record);
    w.end_array();
    return;
  }
  w.begin_object();
  for (const Field<R>& f : codec.fields) {
    w.key(f.name);
    f.write(w, record);
  }
  w.end_object();
}

template <class R>
void write_records(Writer& w, const Codec<R>& codec, const std::vector<R>& records) {
  w.begin_array();
  for (const R& one : records) write_record(w, codec, one);
  w.end_array();
}

// The kinds of field. M is a pointer to the member, e.g. &Book::title.

template <auto M>
constexpr Field<detail::RecordOf<M>> text(std::string_view name) {
  using R = detail::RecordOf<M>;
  static_assert(std::is_same_v<detail::TypeOf<M>, std::string>);
  return {name, [](Reader& r, R& rec) { return r.read_string(rec.*M); },
          [](Writer& w, const R& rec) { w.string(rec.*M); }};
}

template <auto M>
constexpr Field<detail::RecordOf<M>> texts(std::string_view name) {
  using R = detail::RecordOf<M>;
  static_assert(std::is_same_v<detail::TypeOf<M>, std::vector<std::string>>);
  return {name,
          [](Reader& r, R& rec) {
            return read_list(r, rec.*M, [&r](std::string& one) { return r.read_string(one); });
          },
          [](Writer& w, const R& rec) {
            w.begin_array();
            for (const std::string& one : rec.*M) w.string(one);
            w.end_array();
          }};
}

template <auto M>
constexpr Field<detail::RecordOf<M>> uint(std::string_view name) {
  using R = detail::RecordOf<M>;
  using T = detail::TypeOf<M>;
  static_assert(std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::uint32_t> ||
                std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint8_t>);
  return {name,
          [](Reader& r, R& rec) {
            if constexpr (std::is_same_v<T, std::uint64_t>) return r.read_u64(rec.*M);
            if constexpr (std::is_same_v<T, std::uint32_t>) return r.read_u32(rec.*M);
            if constexpr (std::is_same_v<T, std::uint16_t>) return detail::read_u16(r, rec.*M);
            if constexpr (std::is_same_v<T, std::uint8_t>) return r.read_u8(rec.*M);
          },
          [](Writer& w, const R& rec) { w.uint(rec.*M); }};
}

template <auto M>
constexpr Field<detail::RecordOf<M>> boolean(std::string_view name) {
  using R = detail::RecordOf<M>;
  static_assert(std::is_same_v<detail::TypeOf<M>, bool>);
  return {name, [](Reader& r, R& rec) { return r.read_bool(rec.*M); },
          [](Writer& w, const R& rec) { w.boolean(rec.*M); }};
}

namespace detail {
template <auto M, bool (*Read)(Reader&, double&)>
constexpr Field<RecordOf<M>> float_field(std::string_view name) {
  using R = RecordOf<M>;
  static_assert(std::is_same_v<TypeOf<M>, double>);
  return {name, [](Reader& r, R& rec) { return Read(r, rec.*M); },
          [](Writer& w, const R& rec) { w.number(rec.*M); }};
}
}  // namespace detail

template <auto M>
constexpr Field<detail::RecordOf<M>> number(std::string_view name) {
  return detail::float_field<M, detail::read_number>(name);
}

template <auto M>
constexpr Field<detail::RecordOf<M>> number_or_null(std::string_view name) {
  return detail::float_field<M, detail::read_number_or_null>(name);
}

// A list of records of the codec `C` (which must be a constant with static
// storage, as tables are).
template <auto M, const auto& C>
constexpr Field<detail::RecordOf<M>> list(std::string_view name) {
  using R = detail::RecordOf<M>;
  return {name, [](Reader& r, R& rec) { return read_records(r, C, rec.*M); },
          [](Writer& w, const R& rec) { write_records(w, C, rec.*M); }};
}

// Null, or one record of the codec `C`; a refused record leaves the member
// as it was.
template <auto M, const auto& C>
constexpr Field<detail::RecordOf<M>> optional_record(std::string_view name) {
  using R = detail::RecordOf<M>;
  return {name,
          [](Reader& r, R& rec) {
            if (r.take_null()) {
              (rec.*M).reset();
              return true;
            }
            if (r.failed()) return false;
            typename detail::TypeOf<M>::value_type one{};
            if (!read_record(r, C, one)) return false;
            rec.*M = std::move(one);
            return true;
          },
          [](Writer& w, const R& rec) {
            if (rec.*M) {
              write_record(w, C, *(rec.*M));
            } else {
              w.null();
            }
          }};
}

}  // namespace tavro::json
