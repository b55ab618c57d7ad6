/*
 * Adds the length decode_utf8 gives for each character, starting at byte 0, and cuts at the byte
 * reached.
 */
#include "app/utf8_text.h"

#include "text/unicode.h"

namespace tavro::app {

std::string_view utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t taken = 0; taken < count && i < text.size(); ++taken) i += text::decode_utf8(text, i).len;
  return text.substr(0, i);
}

}  // namespace tavro::app
