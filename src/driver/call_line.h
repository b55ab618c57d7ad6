#pragma once
// The driver's line protocol: one call per input line,
// {"cmd":"<name>","args":{...}} ("args" may be left out), and one answer per
// output line, {"ok":<value>} or {"err":"<text>"}.
// Pure functions; safe from any thread.

#include <string>
#include <string_view>

#include "base/status.h"

namespace tavro::driver {

struct CallLine {
  std::string cmd;
  std::string args_json;  // the argument object as compact JSON text
};

// The call of one line, or why the line is not one.
Result<CallLine> parse_call_line(std::string_view line);

// `value_json` is a complete JSON text.
std::string ok_line(std::string_view value_json);
std::string err_line(std::string_view text);

}  // namespace tavro::driver
