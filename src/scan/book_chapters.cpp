#include "scan/book_chapters.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/path_form.h"
#include "media/probed.h"
#include "text/ascii_case.h"
#include "text/folder_title.h"
#include "text/readable_name.h"
#include "text/windows_path.h"
#include "text/words.h"

namespace tavro::scan {
namespace {

// A source chapter before it is placed in the book: start inside the file.
// The title views the known entry or cue sheet it came from, which outlive
// the call, so each title is copied once, into the book's chapter.
struct FileMark {
  double start = 0.0;
  std::string_view title;
};

std::string_view file_name_of_rel(std::string_view rel) {
  const std::size_t slash = rel.rfind('/');
  return slash == std::string_view::npos ? rel : rel.substr(slash + 1);
}

const text::CueSheet* sheet_for(std::string_view name, const std::vector<text::CueSheet>& sheets) {
  for (const text::CueSheet& sheet : sheets) {
    if (text::ascii_iequal(sheet.file, name)) return &sheet;
  }
  return nullptr;
}

// Marks at or after one second before the end of a file are dropped: a
// jump there would land on the next file at once. NaN starts go as well.
void drop_late(std::vector<FileMark>& marks, double dur) {
  if (!(dur > 0)) return;
  std::erase_if(marks, [dur](const FileMark& m) { return !(m.start < dur - 1); });
}

// Each source gives at most kMaxFileChapters marks: a cue sheet of a
// megabyte, or a known.json entry written before the probe capped them,
// could otherwise flood the book's chapter list.
template <class Chapters>
std::vector<FileMark> capped_marks(const Chapters& chapters) {
  std::vector<FileMark> marks;
  const std::size_t count = std::min(chapters.size(), media::kMaxFileChapters);
  marks.reserve(count);
  for (std::size_t i = 0; i < count; ++i) marks.push_back(FileMark{chapters[i].start, chapters[i].title});
  return marks;
}

std::vector<FileMark> marks_of(const records::Known& known) { return capped_marks(known.chapters); }

std::vector<FileMark> marks_of(const text::CueSheet& sheet) { return capped_marks(sheet.chapters); }

std::string file_chapter_title(const records::Known& known, std::string_view name) {
  if (!text::is_generic_title(known.title)) return known.title;
  return text::parse_folder_title(text::name_stem(name)).title;
}

}  // namespace

std::string chapter_title(std::string_view title, std::uint64_t k) {
  const std::string_view trimmed = text::trim(title);
  std::uint64_t n = 0;
  bool overflow = false;
  for (const char c : trimmed) {
    if (c < '0' || c > '9') return std::string(trimmed);
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflow = true;
    else n = n * 10 + digit;
  }
  if (n == 0 || overflow) n = k;  // empty, all zeros, or too large
  return "Chapter " + std::to_string(n);
}

std::vector<records::Chapter> generated_chapters(double total_dur) {
  // Written so that NaN falls back to one mark as well.
  const double limit = total_dur >= 1 ? total_dur : 1;
  std::vector<records::Chapter> chapters;
  for (std::size_t i = 0; i < kMaxGeneratedChapters; ++i) {
    const double t = static_cast<double>(i) * kGeneratedStep;
    if (!(t < limit)) break;
    std::string title = "Start";
    if (i > 0) {
      const auto seconds = static_cast<std::uint64_t>(t);
      char buf[32];
      std::snprintf(buf, sizeof buf, "%llu:%02llu:00",
                    static_cast<unsigned long long>(seconds / 3600),
                    static_cast<unsigned long long>(seconds % 3600 / 60));
      title = buf;
    }
    chapters.push_back(records::Chapter{t, std::move(title), 0, true});
  }
  return chapters;
}

std::vector<records::Chapter> book_chapters(const std::vector<records::BFile>& files,
                                            const std::vector<records::Known>& knowns,
                                            const std::vector<text::CueSheet>& sheets,
                                            double total_dur) {
  std::vector<records::Chapter> chapters;
  std::size_t marks_in_files = 0;
  for (const records::Known& known : knowns) marks_in_files += known.chapters.size();
  chapters.reserve(std::max(marks_in_files, files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    const records::BFile& file = files[i];
    const records::Known& known = knowns[i];
    // `rel` finds the file again; the chapter is named after the name as read.
    const std::string name = text::readable_name(path_bytes(file_name_of_rel(file.rel)));

    std::vector<FileMark> marks = marks_of(known);
    drop_late(marks, file.dur);
    if (const text::CueSheet* sheet = sheet_for(name, sheets)) {
      const bool all_generic = std::all_of(marks.begin(), marks.end(), [](const FileMark& m) {
        return text::is_generic_title(m.title);
      });
      if (sheet->chapters.size() > marks.size() ||
          (sheet->chapters.size() == marks.size() && all_generic)) {
        marks = marks_of(*sheet);
      }
    }
    drop_late(marks, file.dur);

    if (marks.size() > 1) {
      for (std::size_t k = 0; k < marks.size(); ++k) {
        chapters.push_back(records::Chapter{file.start + marks[k].start,
                                            chapter_title(marks[k].title, k + 1), i, false});
      }
    } else if (files.size() > 1) {
      chapters.push_back(records::Chapter{file.start, file_chapter_title(known, name), i, false});
    }
  }
  if (chapters.empty()) chapters = generated_chapters(total_dur);
  return chapters;
}

}  // namespace tavro::scan
