// A client's start over its data folder: the device id, a damaged or odd
// pc.json, the stored book list, and the order the queue is rebuilt in.

#include <set>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcbooks/pc_book_json.h"
#include "pcclient/client_files.h"
#include "pcclient/device_name.h"
#include "pcclient/download_folder.h"
#include "pcclient/my_id.h"
#include "records/refused_file.h"

namespace tavro::pcclient {
namespace {

namespace fs = std::filesystem;
using testing::ClientFixture;
using testing::mode_of;
using testing::pc_state_json;

// True only for exactly 32 characters that are all lowercase hex digits, so an id of 31
// characters, an uppercase letter or "not-hex" all fail.
bool is_new_id(const std::string& id) {
  return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Collects the bare file names directly inside the folder, without descending into subfolders; a
// set makes the comparison ignore listing order.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// An empty data folder gets a fresh id, no parent and auto on, and pc.json is written compact with
// mode 0600.
TEST(StartUp, FirstStartWritesTheDeviceIdAlone) {
  ClientFixture f;
  auto client = f.open();
  const Cfg link = client->current_cfg();
  EXPECT_TRUE(is_new_id(link.my_id)) << link.my_id;
  EXPECT_FALSE(link.parent);
  EXPECT_TRUE(link.is_auto);
  EXPECT_EQ(f.read(kCfgFile), R"({"my_id":")" + link.my_id + R"(","parent":null,"auto":true})");
  EXPECT_EQ(mode_of(f.data() / kCfgFile), 0600);
  // Nothing but pc.json may appear, so a first start writes no queue, book list or revision file.
  EXPECT_EQ(names_in(f.data()), std::set<std::string>{kCfgFile});
  EXPECT_EQ(pc_state_json(*client),
            R"({"joined":false,"pc":"","online":false,"msg":"","auto":true,"dl":"","dl_done":0,"dl_total":0,)"
            R"("queue":[],"rev":0,"books":0})");
}

// A pc.json that parses keeps its id even when that id is not hex, and its bytes, spacing
// included, are left untouched.
TEST(StartUp, ReadablePcJsonKeepsItsIdAndIsNotRewritten) {
  ClientFixture f;
  // Any non-empty id is taken as it is, and the file's own spacing stays.
  const std::string stored = R"({ "my_id": "not-hex", "parent": ["10.0.0.2", 47822, "Den", "t"], "auto": false })";
  f.write(kCfgFile, stored);
  auto client = f.open();
  EXPECT_EQ(client->current_cfg(), (Cfg{"not-hex", Parent{"10.0.0.2", 47822, "Den", "t"}, false}));
  EXPECT_EQ(f.read(kCfgFile), stored);
  EXPECT_FALSE(fs::exists(f.data() / "pc.json.bad"));
  // A second start over the same file keeps the same id.
  client.reset();
  EXPECT_EQ(f.open()->current_cfg().my_id, "not-hex");

  // A fresh folder's second open reads back the id the first open wrote, so the id is made only
  // once per folder.
  ClientFixture fresh;
  const std::string made = fresh.open()->current_cfg().my_id;
  EXPECT_EQ(fresh.open()->current_cfg().my_id, made);
}

// An empty id is replaced by a new one while the stored parent and auto flag are kept, and the
// file is rewritten compact; the kept parent also makes the client count as joined to "Den".
TEST(StartUp, EmptyIdWithAParentKeepsTheParent) {
  ClientFixture f;
  f.write(kCfgFile, R"({"my_id":"","parent":{"ip":"10.0.0.2","port":5000,"name":"Den","token":"t"},"auto":false})");
  auto client = f.open();
  const Cfg link = client->current_cfg();
  EXPECT_TRUE(is_new_id(link.my_id));
  EXPECT_EQ(link.parent, (Parent{"10.0.0.2", 5000, "Den", "t"}));
  EXPECT_FALSE(link.is_auto);
  EXPECT_EQ(f.read(kCfgFile), R"({"my_id":")" + link.my_id +
                                  R"(","parent":{"ip":"10.0.0.2","port":5000,"name":"Den","token":"t"},"auto":false})");
  EXPECT_EQ(mode_of(f.data() / kCfgFile), 0600);
  EXPECT_TRUE(client->pc_state().joined);
  EXPECT_EQ(client->pc_state().pc, "Den");
  EXPECT_FALSE(fs::exists(f.data() / "pc.json.bad"));
}

TEST(StartUp, RefusedPcJsonIsKeptAside) {
  const std::string whole = R"({"my_id":"0123","parent":{"ip":"10.0.0.2","port":5000,"name":"Den","token":"secret"},"auto":true})";
  struct Row {
    const char* name;
    std::string bytes;
  };
  // Each row must be refused: cut off mid-value, a repeated key, trailing text, invalid UTF-8, no
  // bytes at all, or a port of 65536, one past the 16-bit maximum.
  const Row rows[] = {
      {"cut short by a failed write", whole.substr(0, whole.size() / 2)},
      {"auto twice", R"({"my_id":"0123","auto":true,"auto":false})"},
      {"text after the value", whole + " x"},
      {"not UTF-8", "{\"my_id\":\"0123\xff\"}"},
      {"empty", ""},
      {"port beyond 16 bits", R"({"my_id":"0123","parent":{"ip":"a","port":65536,"name":"n"}})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClientFixture f;
    f.write(kCfgFile, row.bytes);
    // The refused file is left readable by its group, so the 0600 check below shows that the
    // set-aside copy gets its own mode.
    fs::permissions(f.data() / kCfgFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    auto client = f.open();
    const Cfg link = client->current_cfg();
    EXPECT_TRUE(is_new_id(link.my_id));
    EXPECT_FALSE(link.parent);
    EXPECT_TRUE(link.is_auto);
    // The refused bytes survive beside the new file, for the owner alone.
    const fs::path bad = records::refused_copy_path(f.data() / kCfgFile);
    EXPECT_EQ(fixtures::read_text(bad), row.bytes);
    EXPECT_EQ(mode_of(bad), 0600);
    // After a refusal the client starts as on a first start, and the rewritten pc.json matches the
    // serialization of that new link exactly.
    EXPECT_EQ(f.read(kCfgFile), write_cfg_json(link));
    EXPECT_EQ(mode_of(f.data() / kCfgFile), 0600);
  }
}

TEST(StartUp, StoredBookList) {
  // A book can be listed as an object with an id or as an array such as ["b"].
  const std::string two = "[" + std::string(R"({"id":"a","title":"A"})") + "," + R"(["b"])" + "]";
  struct Row {
    const char* name;
    std::string bytes;
    std::size_t books;
  };
  // The list is taken whole or not at all: one bad element or trailing text leaves zero books,
  // while trailing blanks are accepted.
  const Row rows[] = {
      {"two books", two, 2},
      {"trailing blanks", two + " \n", 2},
      {"second element without id", R"([{"id":"a"},{"title":"no id"}])", 0},
      {"not an array", R"({"id":"a"})", 0},
      {"text after the array", two + "x", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClientFixture f;
    f.write(kBookListFile, row.bytes);
    auto client = f.open();
    EXPECT_EQ(client->pc_state().books, row.books);
    EXPECT_EQ(client->pc_book_list().size(), row.books);
    EXPECT_EQ(f.read(kBookListFile), row.bytes) << "the file is left as it was";
  }
}

// The saved order comes first with the repeated "a" dropped, then unfinished folders not already
// queued ("c"); "d" has its done marker and is skipped, and the cleaned list is saved.
TEST(StartUp, QueueOrderWithRepeatsAndUnfinishedFolders) {
  ClientFixture f;
  f.write(kQueueFile, R"(["a","b","a"])");
  // Unfinished downloads of "c" (not saved) and "a" (saved); "d" is done.
  for (const char* id : {"c", "a", "d"}) {
    f.write(book_folder(f.data(), id).lexically_relative(f.data()) / kBookFile, R"({"id":")" + std::string(id) + "\"}");
  }
  f.write(book_folder(f.data(), "d").lexically_relative(f.data()) / kDoneMarker, "");
  auto client = f.open();
  EXPECT_EQ(client->pc_state().queue, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(f.read(kQueueFile), R"(["a","b","c"])");
}

TEST(StartUp, SavedQueueThatIsNotAnArrayOfTexts) {
  // Cases: a non-string element, a bare string, two arrays, and an unclosed array.
  for (const char* bytes : {R"(["a",1])", R"("a")", R"(["a"] ["b"])", "[\"a\""}) {
    SCOPED_TRACE(bytes);
    ClientFixture f;
    f.write(kQueueFile, bytes);
    EXPECT_TRUE(f.open()->pc_state().queue.empty());
    EXPECT_EQ(f.read(kQueueFile), bytes) << "nothing was queued, so nothing was saved";
  }
}

TEST(StartUp, DeviceIdAndName) {
  std::set<std::string> ids;
  // Fifty made ids must all be valid and all distinct.
  for (int i = 0; i < 50; ++i) {
    std::string id = make_my_id();
    EXPECT_TRUE(is_new_id(id)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 50u);

  struct Row {
    std::optional<std::string> host;
    const char* name;
  };
  // A missing host or one that is not valid UTF-8 yields the bare product name, an empty host
  // still gets the parenthesised suffix, and valid UTF-8 passes through unchanged.
  const Row rows[] = {
      {"office-pc", "office-pc (TAVRO Books)"},
      {std::nullopt, "TAVRO Books"},
      {"", " (TAVRO Books)"},
      {"bad\xff", "TAVRO Books"},
      {"K\xc3\xbc" "che", "K\xc3\xbc" "che (TAVRO Books)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(device_name(row.host), row.name);
  }
  ClientFixture f;
  // The fixture opens the client with the host name "test-host".
  EXPECT_EQ(f.open()->device_name(), "test-host (TAVRO Books)");
}

}  // namespace
}  // namespace tavro::pcclient
