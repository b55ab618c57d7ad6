#include "app/cover_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <system_error>

#include "app/pc_client_answers.h"
#include "base/fnv1a.h"
#include "json/writer.h"
#include "library/library_state.h"
#include "media/probe.h"
#include "shell/task_pool.h"
#include "text/unicode.h"

namespace tavro::app {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCacheExtensions[] = {"jpg", "png", "gif", "webp"};

struct CoverFields {
  std::string cover;
  std::string cover_file;
};

// Metadata that cannot be read counts as nothing there.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::status(path, ec));
}

Outcome path_reply(const std::string& path) {
  std::string out;
  json::append_string(out, text::to_valid_utf8(path));
  return Outcome::value(std::move(out));
}

// Unique per process and call, so two requests writing the same picture at
// once never share a temporary file.
fs::path temp_name_for(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  fs::path temp = target;
  temp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
  return temp;
}

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

}  // namespace

std::string cover_cache_name(std::string_view cover_file, std::string_view extension) {
  std::string name = fnv1a_64_hex(cover_file);
  name += '.';
  name += extension;
  return name;
}

std::string_view picture_extension(std::string_view mime) {
  if (mime == "image/webp") return "webp";
  if (mime == "image/png") return "png";
  if (mime == "image/gif") return "gif";
  return "jpg";
}

std::string write_picture(const fs::path& target, const media::Picture& picture) {
  fs::path temp = temp_name_for(target);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno_text(errno);
  const auto* data = reinterpret_cast<const char*>(picture.data.data());
  std::size_t left = picture.data.size();
  int err = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return errno_text(err);
  }
  return "";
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
    for (records::Book& b : pc_client::library_books(env.pc.get())) {
      if (b.id == id) {
        book = CoverFields{std::move(b.cover), std::move(b.cover_file)};
        break;
      }
    }
  }
  if (!book) return Outcome::value("\"\"");
  if (!book->cover.empty() && entry_exists(book->cover)) return path_reply(book->cover);
  if (book->cover_file.empty()) return Outcome::value("\"\"");

  fs::path cache = data_folder / kCoversFolder;
  for (std::string_view extension : kCacheExtensions) {
    fs::path cached = cache / cover_cache_name(book->cover_file, extension);
    if (entry_exists(cached)) return path_reply(cached.string());
  }

  std::string cover_file = book->cover_file;
  auto extracted = shell::run_blocking([cover_file] { return media::probe_cover(cover_file); });
  if (!extracted) return Outcome::error("the cover extraction task failed");
  if (!*extracted) return Outcome::value("\"\"");
  const media::Picture& picture = **extracted;

  std::error_code ignored;
  fs::create_directories(cache, ignored);
  fs::path target = cache / cover_cache_name(book->cover_file, picture_extension(picture.mime));
  std::string failure = write_picture(target, picture);
  if (!failure.empty()) return Outcome::error(std::move(failure));
  return path_reply(target.string());
}

}  // namespace tavro::app
