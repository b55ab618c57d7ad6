#pragma once
// The `cover` command: the path of a picture the page can show for a book:
// the picture file found in the book's folder, else a picture extracted
// earlier from the book's cover audio file into the data folder's "covers"
// cache, else one extracted now. Each cached picture is named by the FNV-1a
// 64-bit hash of the audio file's path text, so it is found again without an
// index. A picture is saved atomically under a unique temporary name, so a
// half-written picture is never served and two requests never share a file.
// Thread rules: the command runs as a task; the audio file is read on the
// blocking pool, and no file is touched under the LibraryState lock.

#include <filesystem>
#include <string>
#include <string_view>

#include "app/dispatcher.h"
#include "media/probed.h"

namespace tavro::app {

inline constexpr char kCoversFolder[] = "covers";

// 16 lower-case hex digits of the hash, ".", then `extension`.
std::string cover_cache_name(std::string_view cover_file, std::string_view extension);
// "webp", "png" or "gif" for exactly those MIME types; "jpg" for anything else.
std::string_view picture_extension(std::string_view mime);

Outcome cover_command(const CommandEnv& env, const Args& args);

}  // namespace tavro::app
