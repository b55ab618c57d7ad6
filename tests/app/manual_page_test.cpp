// The manual page's words against the program's own tables: every kind of
// file that makes a book is named, by its extension, and a file the library
// never takes into a book is not offered as one; every file and folder the
// program keeps in its data folder is named where the page lists them.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/cover_command.h"
#include "app/crash_log.h"
#include "base/file_bytes.h"
#include "base/file_kinds.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"
#include "records/data_folder.h"
#include "records/progress.h"
#include "records/settings.h"

namespace tavro::app {
namespace {

// Whether the page names ".<ext>" as a word of its own.
bool names_extension(const std::string& page, std::string_view ext) {
  const std::string word = "." + std::string(ext);
  for (std::size_t at = page.find(word); at != std::string::npos; at = page.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if (end == page.size() || !std::isalnum(static_cast<unsigned char>(page[end]))) return true;
  }
  return false;
}

TEST(ManualPage, NamesEveryKindOfFileThatMakesABook) {
  std::optional<std::string> page = read_file_bytes(TAVRO_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value());
  for (const FileKind& kind : kFileKinds) {
    // Audio the tag readers know that never makes a book (a video's .mp4).
    const bool read_not_listed = kind.role != FileRole::kAudio && kind.tags != TagReader::kNone;
    if (kind.role == FileRole::kAudio) {
      EXPECT_TRUE(names_extension(*page, kind.ext)) << "." << kind.ext << " makes a book";
    } else if (read_not_listed) {
      EXPECT_FALSE(names_extension(*page, kind.ext)) << "." << kind.ext << " makes no book";
    }
  }
}

// The section of the page that starts with `heading` (".SH <heading>"), with
// the page's escaped hyphens ("\-") read as hyphens.
std::string page_section(const std::string& page, std::string_view heading) {
  const std::string start = "\n.SH " + std::string(heading) + "\n";
  const std::size_t at = page.find(start);
  if (at == std::string::npos) return "";
  const std::size_t end = page.find("\n.SH ", at + start.size());
  std::string section;
  for (std::size_t i = at; i < std::min(end, page.size()); ++i) {
    if (page.compare(i, 2, "\\-") == 0) continue;  // the hyphen itself follows
    section += page[i];
  }
  return section;
}

// Whether `name` stands in `text` as a name of its own: not part of a longer
// file name ("covers" in "pccovers", "pc.json" in "pc.json.bad").
bool names_file(const std::string& text, std::string_view name) {
  const auto part_of_name = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
  };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const std::size_t end = at + name.size();
    if ((at == 0 || !part_of_name(text[at - 1])) && (end == text.size() || !part_of_name(text[end]))) return true;
  }
  return false;
}

TEST(ManualPage, FilesNamesWhatTheDataFolderHolds) {
  std::optional<std::string> page = read_file_bytes(TAVRO_MANUAL_PAGE);
  ASSERT_TRUE(page.has_value());
  const std::string files = page_section(*page, "FILES");
  ASSERT_FALSE(files.empty());
  for (std::string_view name :
       {std::string_view(records::kSettingsFile), std::string_view(records::kLibraryFile),
        std::string_view(records::kKnownFile), std::string_view(records::kProgressFile),
        std::string_view(pcclient::kCfgFile), std::string_view(pcclient::kBookListFile),
        std::string_view(pcclient::kBookListRevFile), std::string_view(pcclient::kQueueFile),
        std::string_view(kCoversFolder), std::string_view(pcclient::kDownloadsFolder),
        std::string_view(pcclient::kPcCoversFolder), std::string_view(kCrashLogName)}) {
    EXPECT_TRUE(names_file(files, name)) << name << " is kept in the data folder";
  }
}

}  // namespace
}  // namespace tavro::app
