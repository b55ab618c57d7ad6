/*
 * Formats an OS error code as the system's message plus its number.
 */
#include "pcclient/io_error.h"

#include <system_error>

namespace tavro::pcclient {

std::string io_error_text(int err) {
  return std::system_category().message(err) + " (os error " + std::to_string(err) + ")";
}

}  // namespace tavro::pcclient
