#pragma once
// What `reveal` asks the desktop for: the file manager shows the item (D-Bus
// ShowItems with the item's file URI); without one, the item's folder is
// opened with xdg-open. Always an argv, never a shell command line.
// Pure function; safe from any thread.

#include <string_view>

#include "shell/shell.h"

namespace tavro::app {

shell::RevealRequest reveal_request(std::string_view path);

}  // namespace tavro::app
