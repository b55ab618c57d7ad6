// log_failure: writes a failure that the program otherwise goes on from (a
// save that left the old file, say) to standard error, one line each, so it
// is never silent. Safe from any thread; lines are written whole.
#pragma once

#include <string_view>

#include "base/status.h"

namespace tavro {

// Writes "<product name>: <what>: <message>" when `status` failed; gives the
// status back so a caller can still act on it.
const Status& log_failure(std::string_view what, const Status& status);

}  // namespace tavro
