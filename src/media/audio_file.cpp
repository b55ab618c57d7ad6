#include "media/audio_file.h"

#include <array>
#include <optional>
#include <string_view>

#include "text/ascii_case.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::media {

std::string lower_extension(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  // A leading point marks a hidden file, not an extension.
  const std::optional<std::string_view> ext = text::name_extension(name.native());
  if (!ext || !text::is_valid_utf8(*ext)) return {};
  return text::ascii_lowered(*ext);
}

bool is_audio_extension(std::string_view lower_ext) {
  static constexpr std::array<std::string_view, 11> kAudio = {
      "mp3", "m4a", "m4b", "aac", "ogg", "oga", "wav", "wma", "mka", "opus", "flac"};
  for (std::string_view known : kAudio) {
    if (lower_ext == known) return true;
  }
  return false;
}

bool is_audio_file(const std::filesystem::path& path) { return is_audio_extension(lower_extension(path)); }

}  // namespace tavro::media
