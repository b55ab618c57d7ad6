/*
 * Implements the helpers declared in library_fixture.h on top of the shared fixtures. State comes
 * from load_library_state, position files from fixtures::position_stream, and waiting from
 * fixtures::wait_until polling the scan state.
 */
#include "library_fixture.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/position_stream.h"
#include "fixtures/wait.h"

namespace tavro::library::testing {

std::shared_ptr<LibraryState> empty_state(const std::filesystem::path& data_folder) {
  return load_library_state(data_folder);
}

ScanState wait_idle(LibraryState& state) {
  ScanState scan;
  fixtures::wait_until([&] {
    auto locked = state.lock();
    // The scan state is copied under the lock, so the value returned is the one that ended the
    // wait.
    scan = locked->scan;
    return !scan.running;
  });
  return scan;
}

fixtures::Bytes position_file_bytes(const ForeignPlace& p) {
  return fixtures::position_stream({p.file_name, p.position, p.speed, p.state, p.last_played, 'F'});
}

records::Book two_file_book(const std::string& dir, const std::string& sabp_file) {
  records::Book book;
  book.id = dir;
  book.title = std::filesystem::path(dir).filename().string();
  book.dir = dir;
  // Two files of 600 s each, as the header states, giving the book's dur of 1200.
  book.files = {{dir + "/a.mp3", "a.mp3", 600, 1000, 0}, {dir + "/b.mp3", "b.mp3", 600, 1000, 600}};
  book.chapters = {{0, "a", 0, false}, {600, "b", 1, false}};
  book.dur = 1200;
  // An empty sabp_file leaves sabp empty, a book without a position file.
  if (!sabp_file.empty()) book.sabp = {sabp_file};
  return book;
}

}  // namespace tavro::library::testing
