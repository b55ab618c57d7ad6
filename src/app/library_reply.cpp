#include "app/library_reply.h"

#include <atomic>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "json/writer.h"
#include "library/twins_cache.h"
#include "pcclient/pc_library.h"
#include "records/end_to_end.h"

namespace tavro::app {
void borrow_twin_series(std::vector<records::Book>& books, const std::vector<pcbooks::PcBook>& pc_books,
                        const twins::TwinsMap& twins) {
  if (twins.empty()) return;
  std::unordered_map<std::string_view, const pcbooks::PcBook*> by_id;  // the first PC book with each id
  for (const pcbooks::PcBook& pc : pc_books) by_id.emplace(pc.id, &pc);
  for (records::Book& book : books) {
    if (!book.series.empty()) continue;
    auto twin = twins.find(book.id);
    if (twin == twins.end()) continue;
    auto pc = by_id.find(twin->second);
    if (pc == by_id.end() || pc->second->series.empty()) continue;
    book.series = pc->second->series;
    book.order = pc->second->order;
  }
}

void lay_out_files(records::Book& book) {
  std::vector<double> old_starts;
  old_starts.reserve(book.files.size());
  for (const records::BFile& file : book.files) old_starts.push_back(file.start);
  book.dur = records::lay_end_to_end(book.files);
  for (records::Chapter& chapter : book.chapters) {
    if (chapter.is_auto || chapter.file >= book.files.size()) continue;
    chapter.t += book.files[chapter.file].start - old_starts[chapter.file];
  }
}

bool set_file_duration(library::LibraryState& state, std::string_view path, double dur) {
  // Subnormals pass; zero, negatives, infinities and NaN do not.
  if (!(dur > 0) || !std::isfinite(dur)) return false;
  auto locked = state.lock();
  // Keyed by the path as it is, as the scan enters it (a '\' is part of a name).
  auto known = locked->known.find(std::string(path));
  if (known != locked->known.end()) known->second.dur = dur;
  bool changed = false;
  for (records::Book& book : locked->books) {
    for (records::BFile& file : book.files) {
      if (file.path != path) continue;
      // A NaN stored duration fails this test, so the measured one is taken.
      if (std::fabs(file.dur - dur) < 0.5) break;
      file.dur = dur;
      lay_out_files(book);
      changed = true;
      break;
    }
  }
  if (changed) {
    // Failures are on standard error; the command still replies null.
    library::store_library(locked).ignore();
    library::store_known(locked).ignore();
  }
  return changed;
}

namespace {

// The size of the last reply: the next one is about as long, and a buffer
// that grows by doubling copies and first-touches twice what it ends with,
// which for a large library is most of the reply's cost.
std::atomic<std::size_t> last_reply_size{0};

std::string books_json(const std::vector<records::Book>& books) {
  json::Writer w(last_reply_size.load(std::memory_order_relaxed) / 8 * 9 + 1024);
  w.begin_array();
  for (const records::Book& book : books) records::write_book(w, book);
  w.end_array();
  std::string text = w.take();
  last_reply_size.store(text.size(), std::memory_order_relaxed);
  return text;
}

}  // namespace

std::string library_json(library::LibraryState& state, const pcclient::PcClient* pc) {
  std::vector<pcbooks::PcBook> pc_books = pc ? pc->pc_book_list() : std::vector<pcbooks::PcBook>{};
  std::vector<records::Book> downloaded = pcclient::pc_library_books(pc);
  if (pc_books.empty() && downloaded.empty()) {
    // Nothing to borrow or add: the stored books are written under the lock.
    // A copy of a large library's records costs more than writing them.
    return books_json(state.lock()->books);
  }
  // The PC and twins-cache locks are taken after the library lock is
  // released: the order would allow holding it (base/lock_order.h), but
  // the copy is all this reply needs of it.
  std::vector<records::Book> books = state.lock()->books;
  if (!pc_books.empty()) borrow_twin_series(books, pc_books, library::twins_cached(books, pc_books));
  for (records::Book& book : downloaded) books.push_back(std::move(book));
  return books_json(books);
}

Outcome library_command(const CommandEnv& env, const Args&) { return Outcome::value(library_json(*env.state, env.pc.get())); }

Outcome set_dur_command(const CommandEnv& env, const Args& args) {
  set_file_duration(*env.state, args.text(0), args.number(1));
  return Outcome::null();
}

}  // namespace tavro::app
