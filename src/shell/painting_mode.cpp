#include "shell/painting_mode.h"

#include <strings.h>

#include <cstdlib>
#include <system_error>

#include "base/failure_log.h"

namespace tavro::shell {
namespace {

// As the GL library reads it: set and not one of its words for "no".
bool set_true(const char* value) {
  if (!value) return false;
  for (const char* no : {"0", "n", "no", "f", "false"}) {
    if (::strcasecmp(value, no) == 0) return false;
  }
  return true;
}

}  // namespace

bool wants_cpu_painting(const PaintingFacts& facts) {
  if (facts.lookup(kCpuPaintingVariable)) return false;
  return !facts.render_node || set_true(facts.lookup("LIBGL_ALWAYS_SOFTWARE"));
}

bool has_render_node(const std::filesystem::path& dri_folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

namespace {
// Written once before any other thread starts, read on the main thread.
bool cpu_painting_chosen = false;
}  // namespace

void choose_painting_mode() {
  const PaintingFacts facts{.render_node = has_render_node("/dev/dri"),
                            .lookup = [](const char* name) { return std::getenv(name); }};
  if (!wants_cpu_painting(facts)) return;
  ::setenv(kCpuPaintingVariable, "1", 1);
  cpu_painting_chosen = true;
}

void report_painting_mode() {
  if (!cpu_painting_chosen) return;
  log_failure("page painting", Status::Fail("no GPU to paint with here, so the pages are painted with the CPU")).ignore();
}

}  // namespace tavro::shell
