#pragma once
// When a page's web process ends without being asked to (the engine crashed,
// or went over its memory limit), the window would stay frozen on its last
// frame with the sound gone. Instead the failure log says so and why, and the
// page is loaded again, which starts it as at launch. When that happens
// kPageCrashLimit times within kPageCrashWindow to one window, the page is
// left as it is and `give_up` runs instead: a page that dies again at once
// would otherwise be brought back for ever.
// While the program is ending, a page process that ends is neither logged nor
// brought back: Ctrl+C in a terminal reaches the engine's processes too, and
// a page loaded again would only hold the end back. `ended_while_closing`
// runs instead.
// Thread rules: main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tavro::shell {

inline constexpr std::size_t kPageCrashLimit = 3;
inline constexpr std::chrono::seconds kPageCrashWindow{60};

struct PageEndHooks {
  // True while the program is ending.
  std::function<bool()> closing;
  std::function<void()> ended_while_closing;
  std::function<void()> give_up;
};

// Watches `view` for as long as it lives; `label` names its window in the log.
void reload_page_when_it_dies(WebKitWebView* view, std::string label, PageEndHooks hooks);

// How the log words the reason the engine gives.
std::string_view page_end_reason(WebKitWebProcessTerminationReason reason);

// The words of the message shown when the main window's page kept dying.
std::string page_gave_up_text(std::string_view product);

// Shows that message over `parent` (may be null), without a nested main loop;
// `closed` runs once the person has dismissed it.
void show_page_gave_up(GtkWindow* parent, std::string_view product, std::function<void()> closed);

}  // namespace tavro::shell
