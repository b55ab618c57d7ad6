/*
 * Out-of-line Value accessors: widening any number kind to double, and member lookup in objects.
 */
#include "json/value.h"

namespace tavro::json {

std::optional<double> Value::as_number() const {
  switch (kind()) {
    // Integers above 2^53 in magnitude may lose precision in this conversion.
    case Kind::kInt: return static_cast<double>(*as_int());
    case Kind::kUint: return static_cast<double>(*as_uint());
    case Kind::kFloat: return *as_float();
    default: return std::nullopt;
  }
}

const Value* Value::find(std::string_view key) const {
  const Object* o = as_object();
  if (o == nullptr) return nullptr;
  auto it = o->find(key);
  return it == o->end() ? nullptr : &it->second;
}

}  // namespace tavro::json
