/*
 * Turns a BookDraft into a records::Book. First the knowns' tag texts and the cue sheets are made
 * readable. Then a name from the disc base or the folder feeds the title, the author and the
 * series place, and the draft's files, knowns and others give chapters, cover and position files.
 * The draft's files are moved out last, after book_chapters and cover_file have read them.
 * Separate passes over the whole list clear series held by only one book and sort by order.
 */
#include "scan/book_assembly.h"

#include <unordered_map>

#include "scan/book_chapters.h"
#include "scan/book_cover.h"
#include "scan/book_series.h"
#include "scan/book_title.h"
#include "scan/folder_path.h"
#include "scan/folder_walk.h"
#include "scan/readable_tags.h"
#include "text/natural_order.h"
#include "text/readable_name.h"
#include "text/windows_path.h"
#include "text/words.h"

namespace tavro::scan {
namespace {

// The name that titles come from: the folder's own name, or the disc base
// unless the discs were named only "CD1", "CD2".
std::string book_name(const BookDraft& draft) {
  // A disc base that is empty or only whitespace falls back to the folder's readable name.
  if (draft.source.disc && !text::trim(draft.source.disc->base).empty()) {
    return draft.source.disc->base;
  }
  return text::readable_name(last_name(draft.folder));
}

}  // namespace

records::Book assemble_book(BookDraft& draft, const std::vector<std::string>& roots,
                            const FileSystem& fs) {
  // In place: the new known map then keeps the texts as they read.
  for (records::Known& known : draft.knowns) make_tags_readable(known);
  std::vector<text::CueSheet> sheets = find_cue_sheets(draft.others, fs);
  for (text::CueSheet& sheet : sheets) make_cue_readable(sheet);

  const std::string name = book_name(draft);
  records::Book book;
  book.id = draft.id;
  book.title = book_title(name, draft.knowns);
  book.author = book_author(name, draft.paths, draft.knowns);

  std::optional<std::string> disc_base;
  if (draft.source.disc) disc_base = draft.source.disc->base;
  BookPlace place = book_place(draft.folder, disc_base, name, book.title, draft.knowns, roots);
  book.series = std::move(place.series);
  book.order = std::move(place.order);

  book.dir = text::path_text(draft.folder);
  book.chapters = book_chapters(draft.files, draft.knowns, sheets, draft.dur);
  book.dur = draft.dur;
  book.cover = book_cover(draft.others, fs);
  book.cover_file = cover_file(draft.files, draft.knowns);
  book.hidden_copies = draft.hidden_copies;
  book.sabp = find_sabp_files(draft.others);
  book.files = std::move(draft.files);
  return book;
}

void clear_lone_series(std::vector<records::Book>& books) {
  std::unordered_map<std::string, std::size_t> count;
  for (const records::Book& book : books) {
    if (!book.series.empty()) ++count[book.series];
  }
  for (records::Book& book : books) {
    // Needs the full count from the first loop: clearing while counting would also drop a series
    // whose second book comes later. E.g. two books in "Dune" keep it, while a book alone in its
    // series loses it.
    if (!book.series.empty() && count[book.series] < 2) book.series.clear();
  }
}

void sort_books(std::vector<records::Book>& books) {
  text::stable_sort_natural(books, [](const records::Book& b) -> const std::string& { return b.order; });
}

}  // namespace tavro::scan
