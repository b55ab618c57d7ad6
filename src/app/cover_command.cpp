#include "app/cover_command.h"

#include <mutex>
#include <optional>
#include <system_error>

#include "base/atomic_save.h"
#include "base/failure_log.h"
#include "base/file_kinds.h"
#include "base/fnv1a.h"
#include "base/path_form.h"
#include "base/system_folder.h"
#include "json/writer.h"
#include "library/library_state.h"
#include "media/probe.h"
#include "pcclient/pc_library.h"
#include "shell/task_pool.h"

namespace tavro::app {
namespace fs = std::filesystem;
namespace {

struct CoverFields {
  std::string cover;
  std::string cover_file;
};

// Metadata that cannot be read counts as nothing there.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

// A folder picture the file server will hand out: a regular file once links
// are followed, outside the kernel's trees (a cover.png may well be a link
// to /proc/self/mem). Any other counts as no folder picture.
bool servable_picture(const fs::path& path) {
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  return !ec && !in_system_folder(target) && fs::is_regular_file(target, ec);
}

// The answer is the picture's path in the record form, as the page passes
// paths back to the file server.
Outcome path_reply(const fs::path& path) {
  std::string out;
  json::append_string(out, path_form(path));
  return Outcome::value(std::move(out));
}

}  // namespace

std::string cover_cache_name(std::string_view cover_file, std::string_view extension) {
  std::string name = fnv1a_64_hex(cover_file);
  name += '.';
  name += extension;
  return name;
}

std::string_view picture_extension(std::string_view mime) {
  for (const FileKind& kind : kFileKinds) {
    if (kind.cover_cache && kind.media_type == mime) return kind.ext;
  }
  return "jpg";
}

Outcome cover_command(const CommandEnv& env, const Args& args) {
  const std::string& id = args.text(0);
  // Only the two picture fields are taken, not the book's file and chapter lists.
  std::optional<CoverFields> book;
  fs::path data_folder;
  {
    auto locked = env.state->lock();
    for (const records::Book& b : locked->books) {
      if (b.id == id) {
        book = CoverFields{b.cover, b.cover_file};
        break;
      }
    }
  }
  data_folder = env.state->data_folder();
  if (!book) {
    for (records::Book& b : pcclient::pc_library_books(env.pc.get())) {
      if (b.id == id) {
        book = CoverFields{std::move(b.cover), std::move(b.cover_file)};
        break;
      }
    }
  }
  if (!book) return Outcome::value("\"\"");
  if (!book->cover.empty()) {
    const fs::path cover = native_path(book->cover);
    if (servable_picture(cover)) return path_reply(cover);
  }
  if (book->cover_file.empty()) return Outcome::value("\"\"");

  fs::path cache = data_folder / kCoversFolder;
  for (const FileKind& kind : kFileKinds) {
    if (!kind.cover_cache) continue;
    fs::path cached = cache / cover_cache_name(book->cover_file, kind.ext);
    if (entry_exists(cached)) return path_reply(cached);
  }

  fs::path cover_file = native_path(book->cover_file);
  auto extracted = shell::run_blocking([cover_file] { return media::probe_cover(cover_file); });
  if (!extracted) return Outcome::error("the cover extraction task failed");
  if (!*extracted) return Outcome::value("\"\"");
  const media::Picture& picture = **extracted;

  std::error_code ignored;
  fs::create_directories(cache, ignored);
  fs::path target = cache / cover_cache_name(book->cover_file, picture_extension(picture.mime));
  // A unique temporary name: two requests for one picture may write at once.
  const std::string_view bytes(reinterpret_cast<const char*>(picture.data.data()), picture.data.size());
  const Status written = log_failure(target.string() + " not saved", atomic_save(target, bytes, {.temp = TempName::kUnique}));
  if (!written.ok()) return Outcome::error(written.message());
  return path_reply(target);
}

}  // namespace tavro::app
