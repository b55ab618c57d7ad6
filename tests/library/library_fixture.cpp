#include "library_fixture.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "fixtures/java_stream_builder.h"

namespace tavro::library::testing {

std::shared_ptr<LibraryState> empty_state(const std::filesystem::path& data_folder) {
  return load_library_state(data_folder);
}

ScanState wait_idle(LibraryState& state) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < give_up) {
    {
      auto locked = state.lock();
      if (!locked->scan.running) return locked->scan;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "rescan never finished";
  return {};
}

std::vector<std::uint8_t> position_file_bytes(const ForeignPlace& p) {
  fixtures::JavaStreamBuilder b;
  b.object()
      .class_desc("player.BookData", 0x02,
                  {{'J', "mFilePosition", ""},
                   {'F', "mPlaybackSpeed", ""},
                   {'L', "mBookState", "Ljava/lang/String;"},
                   {'L', "mFileName", "Ljava/lang/String;"},
                   {'L', "mLastPlaybackTime", "Ljava/util/Date;"}})
      .null();
  b.u64(static_cast<std::uint64_t>(p.position)).f32(p.speed).string(p.state).string(p.file_name);
  if (p.last_played == 0) {
    b.null();
  } else {
    // java.util.Date writes its time as one long in its own block data.
    std::string ms(8, '\0');
    auto u = static_cast<std::uint64_t>(p.last_played);
    for (int i = 7; i >= 0; --i, u >>= 8) ms[i] = static_cast<char>(u & 0xFF);
    b.object().class_desc("java.util.Date", 0x03, {}).null();
    b.block_data(ms).end_block_data();
  }
  return b.bytes();
}

records::Book two_file_book(const std::string& dir, const std::string& sabp_file) {
  records::Book book;
  book.id = dir;
  book.title = std::filesystem::path(dir).filename().string();
  book.dir = dir;
  book.files = {{dir + "/a.mp3", "a.mp3", 600, 1000, 0}, {dir + "/b.mp3", "b.mp3", 600, 1000, 600}};
  book.chapters = {{0, "a", 0, false}, {600, "b", 1, false}};
  book.dur = 1200;
  if (!sabp_file.empty()) book.sabp = {sabp_file};
  return book;
}

}  // namespace tavro::library::testing
