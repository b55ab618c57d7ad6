#pragma once
// What the tests of removals on disk share: downloaded books of many files
// put in a client's data folder, and what a start makes of them.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcclient/client_files.h"
#include "pcclient/download_folder.h"

namespace tavro::pcclient::testing {

inline constexpr int kRemovalBookFiles = 300;

inline std::string removal_rel_of(int i) { return "cd" + std::to_string(i % 3) + "/" + std::to_string(i) + ".mp3"; }

// A downloaded book of kRemovalBookFiles files of 4 bytes in three
// sub-folders: whole with its done marker, or cut off half way with a part
// file.
inline void put_book(const ClientFixture& f, const std::string& id, bool done) {
  const std::filesystem::path folder = book_folder(f.data(), id).lexically_relative(f.data());
  std::string record = R"({"id":")" + id + R"(","title":"T )" + id + R"(","files":[)";
  for (int i = 0; i < kRemovalBookFiles; ++i) {
    record += std::string(i ? "," : "") + R"({"rel":")" + removal_rel_of(i) + R"(","size":4})";
    if (done || i < kRemovalBookFiles / 2) f.write(folder / removal_rel_of(i), "tide");
  }
  f.write(folder / kBookFile, record + "]}");
  if (done) {
    f.write(folder / kDoneMarker, "");
  } else {
    f.write(folder / "cd2" / ".152.mp3.part", "ti");
  }
}

// The books a client lists as finished, each checked to have every file.
inline std::set<std::string> listed_whole(const PcClient& client) {
  std::set<std::string> ids;
  for (const DownloadedBook& d : client.list_downloaded()) {
    if (!d.done) continue;
    for (const pcbooks::PcFile& file : d.book.files) {
      std::error_code ec;
      EXPECT_EQ(std::filesystem::file_size(client.book_folder(d.book.id) / file.rel, ec), file.size)
          << d.book.id << " " << file.rel;
    }
    ids.insert(d.book.id);
  }
  return ids;
}

inline bool queued(const PcClient& client, const std::string& id) {
  const std::vector<std::string> ids = client.downloads().ids();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

inline std::size_t entries_in(const std::filesystem::path& folder) {
  std::error_code ec;
  std::size_t n = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

}  // namespace tavro::pcclient::testing
