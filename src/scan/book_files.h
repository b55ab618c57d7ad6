// The files of one book in playing order: each folder's audio files sorted
// by natural name order, duplicate copies left out, `path` and `rel` set.
// Facts and start times come later.
//
// Pure apart from metadata reads through the FileSystem; runs on the scan's
// thread. The draft owns everything it holds.
#pragma once

#include <optional>
#include <vector>

#include "scan/book_draft.h"
#include "scan/book_sources.h"
#include "scan/file_system.h"
#include "scan/folder_walk.h"

namespace tavro::scan {

// Moves the audio and other files of the source's folders out of `folders`
// into a draft with its folder and id set. `metas` receives, in step with
// the draft's files, the metadata the walk already read (nullopt where it
// could not).
BookDraft gather_book_files(BookSource source, std::vector<FolderScan>& folders,
                            std::vector<std::optional<FileMeta>>& metas, const FileSystem& fs);

}  // namespace tavro::scan
