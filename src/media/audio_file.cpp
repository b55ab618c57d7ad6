/*
 * Decides whether a path is audio from the lowered extension of its file name, looked up in the
 * file-kind table.
 */
#include "media/audio_file.h"

#include <optional>
#include <string_view>

#include "base/file_kinds.h"
#include "text/ascii_case.h"
#include "text/unicode.h"
#include "text/windows_path.h"

namespace tavro::media {

std::string lower_extension(const std::filesystem::path& path) {
  const std::filesystem::path name = path.filename();
  // A leading point marks a hidden file, not an extension.
  const std::optional<std::string_view> ext = text::name_extension(name.native());
  // An extension that is not valid UTF-8 is dropped before lowering, so the result is empty, as
  // for a name with no extension.
  if (!ext || !text::is_valid_utf8(*ext)) return {};
  return text::ascii_lowered(*ext);
}

bool is_audio_extension(std::string_view lower_ext) { return file_role(lower_ext) == FileRole::kAudio; }

bool is_audio_file(const std::filesystem::path& path) { return is_audio_extension(lower_extension(path)); }

}  // namespace tavro::media
