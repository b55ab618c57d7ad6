// The audio-file test by file-name extension. Pure functions, safe from any
// thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavro::media {

// The extension of the path's file name in ASCII lower case; empty when the
// name has no point after its first character, or when the extension is not
// valid UTF-8 (the rest of the name may be any bytes).
std::string lower_extension(const std::filesystem::path& path);

// True for the extensions the file-kind table marks as audio ("mp4" is not one).
bool is_audio_file(const std::filesystem::path& path);
// The same test on an extension lower_extension already gave.
bool is_audio_extension(std::string_view lower_ext);

}  // namespace tavro::media
