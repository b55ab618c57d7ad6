#include "media/audio_file.h"

#include <array>
#include <string_view>

#include "text/unicode.h"

namespace tavro::media {

std::string lower_extension(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  if (name.empty() || name == "..") return {};
  const std::size_t dot = name.rfind('.');
  // A leading point marks a hidden file, not an extension.
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  if (!text::is_valid_utf8(ext)) return {};
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

bool is_audio_file(const std::filesystem::path& path) {
  static constexpr std::array<std::string_view, 11> kAudio = {
      "mp3", "m4a", "m4b", "aac", "ogg", "oga", "wav", "wma", "mka", "opus", "flac"};
  const std::string ext = lower_extension(path);
  for (std::string_view known : kAudio) {
    if (ext == known) return true;
  }
  return false;
}

}  // namespace tavro::media
