#include "shell/reply_value.h"

#include <utility>

#include "shell/ascii_json.h"

namespace tavro::shell {
namespace {

JSCValue* string_value(JSCContext* context, std::string ascii) {
  auto* text = new std::string(std::move(ascii));
  // The bytes own the text, however long the engine holds on to them.
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                                       [](gpointer data) { delete static_cast<std::string*>(data); },
                                                       text);
  return jsc_value_new_string_from_bytes(context, bytes);
}

}  // namespace

JSCValue* reply_value(JSCContext* context, std::string json) {
  return string_value(context, ascii_json(std::move(json)));
}

JSCValue* reply_value(JSCContext* context, std::string json, ReplySlots& slots) {
  // ASCII on the fetched path too: the page then decodes and parses exactly
  // the text the short path would have given it.
  std::string ascii = ascii_json(std::move(json));
  if (ascii.size() <= kLongReplyBytes) return string_value(context, std::move(ascii));
  std::optional<std::string> id = slots.keep(std::move(ascii));
  if (!id) return string_value(context, std::move(ascii));
  JSCValue* marker = jsc_value_new_object(context, nullptr, nullptr);
  g_autoptr(JSCValue) id_value = jsc_value_new_string(context, id->c_str());
  jsc_value_object_set_property(marker, kReplySlotMember, id_value);
  return marker;
}

}  // namespace tavro::shell
