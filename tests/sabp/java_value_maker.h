// Short makers for expected JavaValue trees in tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/bytes.h"
#include "sabp/java_value.h"

namespace tavro::sabp::testing {

inline JavaValuePtr value_of(auto v) {
  auto out = std::make_shared<JavaValue>();
  out->value = std::move(v);
  return out;
}
inline JavaValuePtr Null() { return value_of(JavaNull{}); }
inline JavaValuePtr Int(std::int64_t v) { return value_of(v); }
inline JavaValuePtr Float(double v) { return value_of(v); }
inline JavaValuePtr Bool(bool v) { return value_of(v); }
inline JavaValuePtr Text(std::string v) { return value_of(std::move(v)); }
inline JavaValuePtr Enum(std::string v) { return value_of(JavaEnumConstant{std::move(v)}); }
// An object of one class whose descriptor holds the field names.
inline JavaValuePtr Obj(std::string cls, std::vector<std::pair<std::string, JavaValuePtr>> fields,
                        fixtures::Bytes annotation = {}) {
  auto desc = std::make_shared<ClassDesc>();
  desc->class_name = std::move(cls);
  for (const auto& f : fields) desc->fields.push_back({'L', f.first});
  JavaObject o;
  o.desc = desc;
  for (std::size_t i = 0; i < fields.size(); ++i) o.fields.push_back({desc->fields[i].name, fields[i].second});
  o.annotation = std::move(annotation);
  return value_of(std::move(o));
}
inline JavaValuePtr Arr(std::vector<JavaValuePtr> elements) { return value_of(JavaArray{std::move(elements)}); }

// A readable form for failure messages.
inline std::string describe(const JavaValue& v) {
  if (v.is_null()) return "null";
  if (auto i = v.integer()) return std::to_string(*i);
  if (auto f = v.floating()) return "f" + std::to_string(*f);
  if (auto b = v.boolean()) return *b ? "true" : "false";
  if (auto t = v.text()) return "\"" + *t + "\"";
  if (auto e = v.enum_constant()) return "enum " + e->name;
  if (auto a = v.array()) {
    std::string s = "[";
    for (std::size_t i = 0; i < a->elements.size() && i < 8; ++i) s += (i ? ", " : "") + describe(*a->elements[i]);
    if (a->elements.size() > 8) s += ", ... (" + std::to_string(a->elements.size()) + ")";
    return s + "]";
  }
  const JavaObject& o = *v.object();
  std::string s = o.class_name() + "{";
  for (std::size_t i = 0; i < o.fields.size(); ++i) s += (i ? ", " : "") + std::string(o.fields[i].name) + "=" + describe(*o.fields[i].value);
  s += "}";
  if (!o.annotation.empty()) s += " +" + std::to_string(o.annotation.size()) + " bytes";
  return s;
}

}  // namespace tavro::sabp::testing
