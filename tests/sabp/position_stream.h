// Builders of position-file streams for tests: an object of a "BookData"
// class whose fields are listed with the values to write, field by field.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/java_stream_builder.h"

namespace tavro::sabp::testing {

using fixtures::FieldDef;
using fixtures::JavaStreamBuilder;

struct FieldValue {
  FieldDef def;
  std::function<void(JavaStreamBuilder&)> write;
};

FieldValue long_field(std::string name, std::int64_t v);
FieldValue int_field(std::string name, std::int32_t v);
FieldValue float_field(std::string name, float v);
FieldValue double_field(std::string name, double v);
FieldValue text_field(std::string name, std::string v);
FieldValue enum_field(std::string name, std::string constant);
FieldValue null_field(std::string name);
// An object of `class_name` whose own writeObject wrote `annotation`, as
// java.util.Date writes its time.
FieldValue annotated_field(std::string name, std::string class_name, std::string annotation);
FieldValue date_field(std::string name, std::int64_t ms);

// A whole stream: header, then one object of `class_name` with these fields.
std::vector<std::uint8_t> book_stream(const std::string& class_name, const std::vector<FieldValue>& fields);

// The usual record: the five fields, the time as a java.util.Date.
struct PositionFields {
  std::string file_name = "01.mp3";
  std::int64_t position = 100;
  double speed = 1.0;
  std::string state = "started";
  std::int64_t last_played = 1000;
};
std::vector<std::uint8_t> position_stream(const PositionFields& p);

// Eight bytes, big-endian.
std::string be64(std::int64_t v);

}  // namespace tavro::sabp::testing
