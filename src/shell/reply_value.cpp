#include "shell/reply_value.h"

#include <utility>

#include "shell/ascii_json.h"

namespace tavro::shell {

JSCValue* reply_value(JSCContext* context, std::string json) {
  auto* text = new std::string(ascii_json(std::move(json)));
  // The bytes own the text, however long the engine holds on to them.
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                                       [](gpointer data) { delete static_cast<std::string*>(data); },
                                                       text);
  return jsc_value_new_string_from_bytes(context, bytes);
}

}  // namespace tavro::shell
