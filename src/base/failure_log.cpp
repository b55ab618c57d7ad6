#include "base/failure_log.h"

#include <cstdio>
#include <string>

#include "base/product.h"

namespace tavro {

const Status& log_failure(std::string_view what, const Status& status) {
  if (status.ok()) return status;
  std::string line = kProductName;
  line += ": ";
  line += what;
  line += ": ";
  line += status.message();
  line += '\n';
  // One write call, so lines from several threads never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  return status;
}

}  // namespace tavro
