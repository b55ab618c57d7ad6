/*
 * Builds both texts from the standard library's error categories, with the errno value as the
 * code.
 */
#include "base/errno_text.h"

#include <system_error>

namespace tavro {

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

std::string io_error_text(int err) {
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

}  // namespace tavro
