#pragma once
// The engine paints pages with Skia, by default on a GPU painting thread over
// GL. Without a GPU, GL is the system's software renderer: painting there is
// slower than painting with the CPU, and now and then it crashes the page's
// process. So on a machine with no GPU render node, or where GL is known to be
// software, the engine is told to paint with the CPU. Its web processes read
// the choice from the environment they inherit, once, so it is made before
// the first web view. A value the person set is left as it is.
// Thread rules: call on the main thread before any other thread is started
// (it may change the environment).

#include <filesystem>
#include <functional>
#include <string>

namespace tavro::shell {

inline constexpr char kCpuPaintingVariable[] = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// What the choice depends on, read apart from the machine so tests can give
// their own. `lookup` answers an environment variable's value, or null when
// it is not set.
struct PaintingFacts {
  bool render_node = false;
  std::function<const char*(const char*)> lookup;
};

// True when the engine is to be told to paint with the CPU.
bool wants_cpu_painting(const PaintingFacts& facts);

// Whether `dri_folder` (normally /dev/dri) holds a GPU render node.
bool has_render_node(const std::filesystem::path& dri_folder);

// Reads this machine and sets the variable when wanted.
void choose_painting_mode();

// One line in the failure log when choose_painting_mode overrode the
// engine's own default; called only in the instance that paints, once it
// has a display and is the first start: a start that fails says only why,
// and a later start, which hands over to the running one, says nothing.
void report_painting_mode();

}  // namespace tavro::shell
