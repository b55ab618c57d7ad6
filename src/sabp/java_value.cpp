/*
 * Implements deep equality of JavaValue trees. The comparison matches the variant alternative
 * first, then recurses through object fields and array elements by way of same(). Leaves compare
 * by value, and doubles compare by bit pattern.
 */
#include "sabp/java_value.h"

#include <bit>
#include <cstdint>

namespace tavro::sabp {
namespace {

// Two null pointers already matched as equal pointers above; when only one side is null, they
// differ.
bool same(const JavaValuePtr& a, const JavaValuePtr& b) {
  if (a == b) return true;  // shared node: skip the walk
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace

bool operator==(const JavaValue& a, const JavaValue& b) {
  // Past this check both sides hold the same alternative, which is why the accessors on b are
  // dereferenced below without a null test.
  if (a.value.index() != b.value.index()) return false;
  if (const JavaObject* x = a.object()) {
    const JavaObject& y = *b.object();
    // Field names are compared by content, not by the address they view.
    if (x->class_name() != y.class_name() || x->annotation != y.annotation ||
        x->fields.size() != y.fields.size()) {
      return false;
    }
    for (std::size_t i = 0; i < x->fields.size(); ++i) {
      if (x->fields[i].name != y.fields[i].name || !same(x->fields[i].value, y.fields[i].value)) {
        return false;
      }
    }
    return true;
  }
  if (const JavaArray* x = a.array()) {
    const JavaArray& y = *b.array();
    if (x->elements.size() != y.elements.size()) return false;
    for (std::size_t i = 0; i < x->elements.size(); ++i) {
      if (!same(x->elements[i], y.elements[i])) return false;
    }
    return true;
  }
  if (const double* x = a.floating()) {
    // Bit equality: a NaN read twice is the same value.
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(*b.floating());
  }
  if (const std::int64_t* x = a.integer()) return *x == *b.integer();
  if (const bool* x = a.boolean()) return *x == *b.boolean();
  if (const std::string* x = a.text()) return *x == *b.text();
  if (const JavaEnumConstant* x = a.enum_constant()) return *x == *b.enum_constant();
  // Only JavaNull is left, and every JavaNull equals every other.
  return true;  // both null
}

}  // namespace tavro::sabp
