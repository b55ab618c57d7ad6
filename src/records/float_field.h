// read_float_field: a record's float field. The writer turns a non-finite
// float into null, so null reads back as 0.0 ("unknown") instead of refusing
// the whole file.
#pragma once

#include "json/reader.h"

namespace tavro::records {

inline bool read_float_field(json::Reader& r, double& out) {
  if (r.peek() == json::Reader::Next::kNull) {
    out = 0.0;
    return r.take_null();
  }
  return r.read_f64(out);
}

}  // namespace tavro::records
