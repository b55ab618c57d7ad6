// The values a Java serialization stream decodes to, with no knowledge of
// any Java class: JavaValue (null, integer, floating, boolean, text, enum
// constant, object, array) and ClassDesc.
//
// Values are immutable once built and shared through shared_ptr<const ...>:
// a value, a class name or a field name that the stream names again is the
// same storage, never a copy, so a tree may be a DAG and a few bytes of
// references can never make the reader copy megabytes. Immutable values are
// safe to read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavro::sabp {

struct JavaValue;
using JavaValuePtr = std::shared_ptr<const JavaValue>;

struct ClassDesc;
using ClassDescPtr = std::shared_ptr<const ClassDesc>;

struct FieldDesc {
  std::uint8_t type_code = 0;  // 'B', 'C', 'D', 'F', 'I', 'J', 'S', 'Z', 'L' or '['
  std::string name;
};

struct ClassDesc {
  std::string class_name;
  std::uint8_t flags = 0;
  std::vector<FieldDesc> fields;  // in stream order
  ClassDescPtr superclass;        // null when none
  int chain_length = 1;           // this class and all its superclasses
};

struct JavaNull {
  bool operator==(const JavaNull&) const = default;
};

struct JavaEnumConstant {
  std::string name;
  bool operator==(const JavaEnumConstant&) const = default;
};

struct JavaField {
  // Views the name in a class descriptor of the object's class chain, which
  // the object keeps alive through its `desc`.
  std::string_view name;
  JavaValuePtr value;  // never null
};

struct JavaObject {
  ClassDescPtr desc;              // the object's own class; never null
  std::vector<JavaField> fields;  // topmost superclass first, each class in descriptor order
  std::vector<std::byte> annotation;  // block data written by the classes' own writeObject

  const std::string& class_name() const { return desc->class_name; }
};

struct JavaArray {
  std::vector<JavaValuePtr> elements;  // never null
};

struct JavaValue {
  std::variant<JavaNull, std::int64_t, double, bool, std::string, JavaEnumConstant, JavaObject, JavaArray>
      value;
  // Levels of values from here down, this one included: 1 for a leaf. The
  // reader bounds it, so walks and destruction of a tree recurse only so far
  // even where back references stack old values into a tall chain.
  int height = 1;

  bool is_null() const { return std::holds_alternative<JavaNull>(value); }
  const std::int64_t* integer() const { return std::get_if<std::int64_t>(&value); }
  const double* floating() const { return std::get_if<double>(&value); }
  const bool* boolean() const { return std::get_if<bool>(&value); }
  const std::string* text() const { return std::get_if<std::string>(&value); }
  const JavaEnumConstant* enum_constant() const { return std::get_if<JavaEnumConstant>(&value); }
  const JavaObject* object() const { return std::get_if<JavaObject>(&value); }
  const JavaArray* array() const { return std::get_if<JavaArray>(&value); }

  // The first field with exactly this name, or nullptr (also for non-objects).
  const JavaValue* field(std::string_view name) const {
    const JavaObject* o = object();
    if (o == nullptr) return nullptr;
    for (const JavaField& f : o->fields) {
      if (f.name == name) return f.value.get();
    }
    return nullptr;
  }
};

// Deep comparison by content: class names, field names and values, and
// annotation bytes (not heights); shared nodes compare equal at once.
bool operator==(const JavaValue& a, const JavaValue& b);

}  // namespace tavro::sabp
