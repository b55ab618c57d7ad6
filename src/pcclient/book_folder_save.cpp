#include "pcclient/book_folder_save.h"

#include "base/atomic_save.h"
#include "base/errno_text.h"

namespace tavro::pcclient {

// atomic_save_errno gives 0 or an errno; a nonzero one becomes the failure's text through
// io_error_text.
Status save_in_book_folder(const std::filesystem::path& target, std::string_view bytes) {
  const int err = atomic_save_errno(target, bytes, {.temp = TempName::kHiddenPart, .no_follow = true});
  return err == 0 ? Status::Ok() : Status::Fail(io_error_text(err));
}

}  // namespace tavro::pcclient
