#include "base/atomic_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "base/errno_text.h"
#include "base/part_file.h"
#include "base/unique_fd.h"

namespace tavro {
namespace {

std::filesystem::path unique_temp_path_for(const std::filesystem::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  std::filesystem::path temp = target;
  temp += "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".tmp";
  return temp;
}

std::filesystem::path temp_path(const std::filesystem::path& target, TempName temp) {
  switch (temp) {
    case TempName::kFixed:
      return temp_path_for(target);
    case TempName::kUnique:
      return unique_temp_path_for(target);
    case TempName::kHiddenPart:
      return part_path_for(target);
  }
  return temp_path_for(target);
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target) {
  std::filesystem::path tmp = target;
  tmp.replace_extension("tmp");
  return tmp;
}

int atomic_save_errno(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options) {
  const std::filesystem::path tmp = temp_path(target, options.temp);
  PartFile file;
  if (const int err = PartFile::open(tmp, target, {.mode = options.mode, .no_follow = options.no_follow}, file)) {
    return err;
  }
  int err = file.append(bytes);
  if (err == 0) err = file.finish();
  if (err != 0) {
    file.close();
    // Never rename a short or unsynced file over the old one.
    ::unlink(tmp.c_str());
    return err;
  }
  if (const int moved = file.put_in_place()) {
    // A fixed temporary file stays for the next save to overwrite; any other
    // would never be found again, or would pass for a file half received.
    if (options.temp != TempName::kFixed) ::unlink(tmp.c_str());
    return moved;
  }
  return 0;
}

Status atomic_save(const std::filesystem::path& target, std::string_view bytes, const SaveOptions& options) {
  const int err = atomic_save_errno(target, bytes, options);
  return err == 0 ? Status::Ok() : Status::Fail(errno_text(err));
}

}  // namespace tavro
