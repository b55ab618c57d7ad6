#include "driver/call_line.h"

#include "json/reader.h"
#include "json/writer.h"

namespace tavro::driver {

Result<CallLine> parse_call_line(std::string_view line) {
  auto parsed = json::parse_value(line);
  if (!parsed) return Error{"not a JSON call: " + parsed.error().message};
  const json::Value* cmd = parsed->find("cmd");
  if (!cmd || !cmd->as_string()) return Error{"a call needs \"cmd\" as a string"};
  const json::Value* args = parsed->find("args");
  // Left out, the arguments are an empty object; anything else goes to the
  // dispatcher as it is, which treats a non-object as empty.
  return CallLine{*cmd->as_string(), args ? json::write_json(*args) : "{}"};
}

std::string ok_line(std::string_view value_json) {
  json::Writer w(value_json.size() + 8);
  w.begin_object();
  w.key("ok");
  w.raw(value_json);
  w.end_object();
  return w.take();
}

std::string err_line(std::string_view text) {
  json::Writer w(text.size() + 12);
  w.begin_object();
  w.key("err");
  w.string(text);
  w.end_object();
  return w.take();
}

}  // namespace tavro::driver
