/*
 * Rewrites the text in place with two cursors: each control becomes one byte, so `to` never passes
 * `from` and the string only shrinks.
 */
#include "text/blank_controls.h"

namespace tavro::text {

void blank_controls(std::string& text) {
  std::size_t to = 0;
  for (std::size_t from = 0; from < text.size(); ++from) {
    const auto b = static_cast<unsigned char>(text[from]);
    const bool c1 = b == 0xC2 && from + 1 < text.size() &&
                    static_cast<unsigned char>(text[from + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[from + 1]) <= 0x9F;
    if (b < 0x20 || b == 0x7F || c1) {
      text[to++] = ' ';
      // A C1 pair is two bytes but writes one blank, so its second byte is skipped.
      if (c1) ++from;
    } else {
      text[to++] = text[from];
    }
  }
  text.resize(to);
}

}  // namespace tavro::text
