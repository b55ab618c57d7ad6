// Library folders, rescans and saved places through the real dispatcher, on
// real MP3 folders in a temporary data folder.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "app/library_commands.h"
#include "app/suggest_roots.h"
#include "base/file_bytes.h"
#include "base/path_form.h"
#include "library_fixture.h"
#include "records/known.h"
#include "records/settings.h"

namespace tavro::app {
namespace {

using testing::LibraryFixture;
using testing::json_text;
namespace fs = std::filesystem;

// Wraps a path as the argument object {"path": ...}, quoted and escaped by json_text.
std::string path_args(const std::string& path) { return "{\"path\":" + json_text(path) + "}"; }

// Book ids in library order, or none when the answer is not an array; each book must carry a
// string id.
std::vector<std::string> book_ids(const json::Value& library) {
  std::vector<std::string> ids;
  if (!library.as_array()) return ids;
  for (const json::Value& book : *library.as_array()) ids.push_back(*book.find("id")->as_string());
  return ids;
}

// The scan state's revision; tests wait for it to pass the last seen value to know the rescan a
// command started has finished.
std::uint64_t rev_of(const json::Value& scan) { return *scan.find("rev")->as_uint(); }

// A fresh data folder: no scan has run, so every counter is zero and every list empty.
TEST(LibraryCommands, ScanStateBeforeAnyRescan) {
  LibraryFixture f;
  auto r = f.call("scan_state");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, R"({"running":false,"done":0,"total":0,"file":"","rev":0,"imported":0,"books":0,"error":""})");
  EXPECT_EQ(f.call("roots").text, "[]");
  EXPECT_EQ(f.call("progress_all").text, "{}");
  EXPECT_EQ(f.call("library").text, "[]");
}

// Adds a folder with two books and an empty folder, then checks the library, a repeated and
// refused add, removal by other text and by the same text, and a plain rescan.
TEST(LibraryCommands, AddRootScanLibraryRemoveRootRescan) {
  LibraryFixture f;
  fs::path lib = f.path("lib");
  testing::make_mp3(lib / "Alpha" / "01.mp3", 2);
  testing::make_mp3(lib / "Alpha" / "02.mp3", 3);
  testing::make_mp3(lib / "Beta" / "part 1.mp3", 2);
  // A folder with no audio makes no book, so the scan counts two.
  fs::create_directories(lib / "Empty");

  auto added = f.call("add_root", path_args(lib.string()));
  EXPECT_TRUE(added.ok) << added.text;
  // add_root answers null at once and starts a rescan, which raises the revision above 0.
  EXPECT_EQ(added.text, "null");
  json::Value scan = f.wait_for_rev_above(0);
  EXPECT_EQ(*scan.find("books")->as_uint(), 2u);
  EXPECT_EQ(*scan.find("error")->as_string(), "");

  json::Value library = f.call("library").value();
  // A book's id is its folder's full path; Alpha comes before Beta.
  EXPECT_EQ(book_ids(library), (std::vector<std::string>{lib.string() + "/Alpha", lib.string() + "/Beta"}));
  const json::Value& alpha = (*library.as_array())[0];
  ASSERT_EQ(alpha.find("files")->as_array()->size(), 2u);
  const json::Value& second = (*alpha.find("files")->as_array())[1];
  EXPECT_EQ(*second.find("path")->as_string(), (lib / "Alpha" / "02.mp3").string());
  // A file's start is the sum of the files before it: 2 seconds for the second file, and 2 + 3 = 5
  // for the whole book.
  EXPECT_NEAR(*second.find("start")->as_number(), 2.0, 0.2);
  EXPECT_NEAR(*alpha.find("dur")->as_number(), 5.0, 0.3);
  EXPECT_EQ(f.call("roots").text, "[" + json_text(lib.string()) + "]");
  EXPECT_EQ(records::load_settings(f.data()).roots, std::vector<std::string>{lib.string()});

  // Already listed (ASCII case ignored, blanks trimmed): nothing is added, a rescan still runs.
  auto again = f.call("add_root", path_args("  " + lib.string() + " "));
  EXPECT_EQ(again.text, "null");
  scan = f.wait_for_rev_above(rev_of(scan));
  // The list still holds the path once, in its first form.
  EXPECT_EQ(f.call("roots").text, "[" + json_text(lib.string()) + "]");

  struct Refused {
    const char* name;
    std::string path;
  };
  const Refused refused[] = {
      {"missing folder", (lib / "Nope").string()},
      {"a file", (lib / "Alpha" / "01.mp3").string()},
      {"empty text", ""},
  };
  // Every refusal gives the same text and leaves the list as it was.
  for (const Refused& row : refused) {
    SCOPED_TRACE(row.name);
    auto r = f.call("add_root", path_args(row.path));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "That folder wasn't found");
  }
  EXPECT_EQ(f.call("roots").text, "[" + json_text(lib.string()) + "]");

  // A text that is not listed, or differs in case, removes nothing, but
  // settings.json is written and a rescan runs all the same.
  fs::remove(f.data() / "settings.json");
  std::string upper = lib.string();
  // An ASCII upper-case copy of the path, which add_root would have taken as the listed folder.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(f.call("remove_root", path_args(upper)).text, "null");
  EXPECT_TRUE(fs::exists(f.data() / "settings.json"));
  scan = f.wait_for_rev_above(rev_of(scan));
  EXPECT_EQ(book_ids(f.call("library").value()).size(), 2u);

  EXPECT_EQ(f.call("remove_root", path_args(lib.string())).text, "null");
  scan = f.wait_for_rev_above(rev_of(scan));
  EXPECT_EQ(f.call("roots").text, "[]");
  // With the only root gone the library is empty.
  EXPECT_EQ(f.call("library").text, "[]");
  EXPECT_EQ(records::load_settings(f.data()).roots, std::vector<std::string>{});

  // With no roots the rescan finds no book.
  EXPECT_EQ(f.call("rescan").text, "null");
  scan = f.wait_for_rev_above(rev_of(scan));
  EXPECT_EQ(*scan.find("books")->as_uint(), 0u);
}

// One folder added twice, under a second spelling or through a link, is
// listed once; a folder inside a listed one, or holding it, is listed too,
// and each book is in the library once all the same. A root is kept in one
// form (no '/' at the end, no doubled '/', a real U+FFFD in its escaped
// form), and list_dirs and the file server answer that form. "@" stands
// for the temporary folder, which holds R/Book and "R<U+FFFD>"/Book.
TEST(LibraryCommands, OneFolderGivesEachBookOnce) {
  const std::string fffd = "R\xEF\xBF\xBD";                      // a real U+FFFD in the name
  const std::string fffd_escaped = "R\uFFFDEF\uFFFDBF\uFFFDBD";  // its record form
  struct Row {
    const char* name;
    std::string first;
    std::string second;
    std::vector<std::string> roots;
    std::string listed;  // the first entry list_dirs gives for `second`; "" for none
  };
  // Each row gives the two spellings added, the roots then kept, and list_dirs's first entry for
  // the second spelling; a doubled or trailing '/' is folded away there, while a link keeps its
  // own name.
  const Row rows[] = {
      {"a '/' at the end", "@/R", "@/R/", {"@/R"}, "@/R/Book"},
      {"a doubled '/'", "@/R", "/@//R", {"@/R"}, "@/R/Book"},
      {"a link to it", "@/R", "@/Link", {"@/R"}, "@/Link/Book"},
      {"a folder inside it", "@/R", "@/R/Book", {"@/R", "@/R/Book"}, ""},
      {"the folder holding it", "@/R/Book", "@/R", {"@/R/Book", "@/R"}, "@/R/Book"},
      {"a real U+FFFD, then its escapes", "@/" + fffd, "@/" + fffd_escaped, {"@/" + fffd_escaped},
       "@/" + fffd_escaped + "/Book"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh data folder per row, so rows share no roots.
    LibraryFixture f;
    const fs::path lib = f.path("lib");
    testing::make_mp3(lib / "R" / "Book" / "01.mp3", 2);
    testing::make_mp3(lib / fffd / "Book" / "01.mp3", 2);
    fs::create_directory_symlink(lib / "R", lib / "Link");
    // Replaces only the first '@' with the temporary folder; each row's text holds one.
    const auto expand = [&](std::string s) {
      const std::size_t at = s.find('@');
      if (at != std::string::npos) s.replace(at, 1, lib.string());
      return s;
    };

    ASSERT_TRUE(f.call("add_root", path_args(expand(row.first))).ok);
    // The first add's rescan; the second add's is awaited past this revision.
    json::Value scan = f.wait_for_rev_above(0);
    ASSERT_TRUE(f.call("add_root", path_args(expand(row.second))).ok);
    // Whether the second spelling is kept or dropped, a rescan runs.
    scan = f.wait_for_rev_above(rev_of(scan));

    std::vector<std::string> want;
    for (const std::string& r : row.roots) want.push_back(expand(r));
    EXPECT_EQ(f.call("roots").text, json::write_string_array(want));
    EXPECT_EQ(records::load_settings(f.data()).roots, want);
    const json::Value library = f.call("library").value();
    const std::vector<std::string> ids = book_ids(library);
    EXPECT_EQ(ids.size(), 1u) << f.call("library").text;
    // With no book there are no files to look at.
    if (ids.empty()) continue;
    const std::string& file = *(*(*library.as_array())[0].find("files")->as_array())[0].find("path")->as_string();
    // The file is reached through the first root kept: for "the folder holding it" that is
    // @/R/Book, not @/R.
    EXPECT_TRUE(file.starts_with(want.front() + "/")) << file;
    // The file server is handed the record form and judges the bytes it stands for.
    EXPECT_TRUE(f.shell().scope.open(path_bytes(file)).has_value()) << file;

    // list_dirs is asked with the second spelling as given.
    const json::Value listing = f.call("list_dirs", path_args(expand(row.second))).value();
    ASSERT_TRUE(listing.as_array());
    // An empty listing counts as ""; in "a folder inside it" the folder asked for holds only a
    // file.
    const std::string first_listed =
        listing.as_array()->empty() ? "" : *(*listing.as_array())[0].find("path")->as_string();
    EXPECT_EQ(first_listed, row.listed.empty() ? "" : expand(row.listed));
  }
}

// The book with this id, or null when there is none or the answer is not an array.
const json::Value* book_with_id(const json::Value& library, const std::string& id) {
  if (!library.as_array()) return nullptr;
  for (const json::Value& book : *library.as_array()) {
    if (*book.find("id")->as_string() == id) return &book;
  }
  return nullptr;
}

// A folder named "dup\one" beside the folder "one" inside "dup": on this
// system '\' is part of a name, so they are two books with two ids, each
// with its own files, known-file entries and saved place, before and after
// a restart.
TEST(LibraryCommands, BackslashInAFolderNameMakesABookOfItsOwn) {
  LibraryFixture f;
  const fs::path lib = f.path("lib");
  testing::make_mp3(lib / "dup" / "one" / "01.mp3", 2);
  // A separate folder whose own name holds a backslash, not a folder inside dup.
  testing::make_mp3(lib / "dup\\one" / "01.mp3", 4);
  // A file whose name holds a backslash.
  testing::make_mp3(lib / "dup\\one" / "02\\x.mp3", 4);
  const std::string slash_id = lib.string() + "/dup/one";
  const std::string backslash_id = lib.string() + "/dup\\one";

  ASSERT_TRUE(f.call("add_root", path_args(lib.string())).ok);
  json::Value scan = f.wait_for_rev_above(0);
  EXPECT_EQ(*scan.find("books")->as_uint(), 2u);

  struct Row {
    std::string id;
    std::vector<std::string> rels;
    double dur;
  };
  // The backslash book's two files last 4 + 4 = 8 seconds.
  const Row rows[] = {
      {slash_id, {"01.mp3"}, 2},
      {backslash_id, {"01.mp3", "02\\x.mp3"}, 8},
  };
  // Checks each expected book's dir, duration, and files with their rel and full path.
  auto check_library = [&](const json::Value& library) {
    EXPECT_EQ(library.as_array()->size(), 2u);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.id);
      const json::Value* book = book_with_id(library, row.id);
      ASSERT_NE(book, nullptr);
      EXPECT_EQ(*book->find("dir")->as_string(), row.id);
      EXPECT_NEAR(*book->find("dur")->as_number(), row.dur, 0.3);
      const auto& files = *book->find("files")->as_array();
      ASSERT_EQ(files.size(), row.rels.size());
      for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(*files[i].find("rel")->as_string(), row.rels[i]);
        // Each file's path is its book id joined to its rel by '/'.
        EXPECT_EQ(*files[i].find("path")->as_string(), row.id + "/" + row.rels[i]);
      }
    }
  };
  check_library(f.call("library").value());

  // One known-file entry per file, under its own path.
  records::KnownMap known = records::load_known(f.data());
  // Three entries: one file of the first book and two of the second.
  EXPECT_EQ(known.size(), 3u);
  ASSERT_TRUE(known.contains(slash_id + "/01.mp3"));
  ASSERT_TRUE(known.contains(backslash_id + "/01.mp3"));
  EXPECT_NEAR(known.at(slash_id + "/01.mp3").dur, 2, 0.3);
  EXPECT_NEAR(known.at(backslash_id + "/01.mp3").dur, 4, 0.3);

  // A place saved for one book is not the other's.
  const std::string backslash_place = R"({"rel":"02\\x.mp3","t":3.5})";
  EXPECT_TRUE(f.call("progress_set", "{\"id\":" + json_text(backslash_id) + ",\"p\":" + backslash_place + "}").ok);
  EXPECT_EQ(f.call("progress_all").text, "{" + json_text(backslash_id) + ":" + backslash_place + "}");
  EXPECT_TRUE(f.call("progress_set", "{\"id\":" + json_text(slash_id) + ",\"p\":{\"t\":1}}").ok);
  const std::string both = "{" + json_text(slash_id) + ":{\"t\":1}," + json_text(backslash_id) + ":" +
                           backslash_place + "}";
  EXPECT_EQ(f.call("progress_all").text, both);

  // A measured duration lands on its own file and its own known entry.
  EXPECT_TRUE(f.call("set_dur", "{\"path\":" + json_text(backslash_id + "/01.mp3") + ",\"dur\":6}").ok);
  json::Value library = f.call("library").value();
  EXPECT_NEAR(*book_with_id(library, backslash_id)->find("dur")->as_number(), 10, 0.3);
  EXPECT_NEAR(*book_with_id(library, slash_id)->find("dur")->as_number(), 2, 0.3);
  known = records::load_known(f.data());
  EXPECT_EQ(known.at(backslash_id + "/01.mp3").dur, 6);
  EXPECT_NEAR(known.at(slash_id + "/01.mp3").dur, 2, 0.3);

  // After a restart the stored library, known files and places read back the same.
  const CommandEnv restarted{&f.shell(), library::load_library_state(f.data())};
  library = testing::call_with(restarted, "library", "{}").value();
  EXPECT_EQ(library.as_array()->size(), 2u);
  EXPECT_NE(book_with_id(library, slash_id), nullptr);
  EXPECT_NE(book_with_id(library, backslash_id), nullptr);
  // The places read back in the same order after the restart.
  EXPECT_EQ(testing::call_with(restarted, "progress_all", "{}").text, both);
}

// A place saved while "dup\one" still had the id of "dup/one" goes with the
// book when no folder "dup/one" is there to claim it.
TEST(LibraryCommands, PlaceUnderABackslashFoldersEarlierIdFollowsIt) {
  LibraryFixture f;
  const fs::path lib = f.path("lib");
  testing::make_mp3(lib / "dup\\one" / "01.mp3", 2);
  const std::string earlier_id = lib.string() + "/dup/one";
  const std::string id = lib.string() + "/dup\\one";
  // The place is saved before any scan, under the id that the slash form would give.
  ASSERT_TRUE(f.call("progress_set", "{\"id\":" + json_text(earlier_id) + ",\"p\":{\"t\":1.5}}").ok);

  ASSERT_TRUE(f.call("add_root", path_args(lib.string())).ok);
  f.wait_for_rev_above(0);
  EXPECT_EQ(book_ids(f.call("library").value()), std::vector<std::string>{id});
  const std::string moved = "{" + json_text(id) + ":{\"t\":1.5}}";
  EXPECT_EQ(f.call("progress_all").text, moved);
  // The stored progress file holds the moved place too, not only the answer.
  EXPECT_EQ(tavro::read_file_bytes(f.data() / "progress.json").value_or(""), moved);
}

TEST(LibraryCommands, RemoveRootRemovesEveryCopy) {
  LibraryFixture f;
  {
    // Roots set straight into the state, with two exact copies of /m/a and one with a '/' at the
    // end.
    auto locked = f.state().lock();
    locked->settings.roots = {"/m/a", "/m/b", "/m/a", "/m/a/"};
  }
  // Only entries equal to the text go: both copies of /m/a, but not /m/a/.
  EXPECT_EQ(f.call("remove_root", path_args("/m/a")).text, "null");
  EXPECT_EQ(f.call("roots").text, R"(["/m/b","/m/a/"])");
  EXPECT_EQ(records::load_settings(f.data()).roots, (std::vector<std::string>{"/m/b", "/m/a/"}));
  // Waits for the rescan that remove_root started.
  f.wait_for_rev_above(0);
}

// A folder dialog that stays open until the test answers it.
class PickingShell : public FakeShell {
 public:
  // The title of each dialog opened.
  std::vector<std::string> titles;
  // Each open dialog's callback, waiting for respond.
  std::vector<shell::PickDone> open;

  void respond(const std::optional<std::string>& folder) {
    // The callbacks are moved out and the list cleared before any is called, so a dialog opened
    // from a callback waits for the next respond.
    std::vector<shell::PickDone> waiting = std::move(open);
    open.clear();
    for (shell::PickDone& done : waiting) done(folder);
  }

 protected:
  void pick_folder_impl(std::string_view title, shell::PickDone done) override {
    titles.emplace_back(title);
    open.push_back(std::move(done));
  }
};

// handled is what dispatch_command returned; answer is shared with the reply's sink, and count
// reads how many answers it holds under its mutex.
struct PendingCall {
  bool handled = false;
  std::shared_ptr<Answer> answer = std::make_shared<Answer>();
  int count() {
    std::lock_guard lock(answer->mutex);
    return answer->count;
  }
};

// Dispatches and returns at once; for pick_root the answer arrives only when the dialog is
// answered.
PendingCall start_call(const CommandEnv& env, std::string_view name, std::string_view args = "{}") {
  PendingCall c;
  c.handled = dispatch_command(env, name, args, shell::Reply(std::make_unique<AnswerSink>(c.answer)));
  return c;
}

// Each row answers the dialog with nothing, an existing folder, a missing one, or a folder whose
// name is not UTF-8.
TEST(LibraryCommands, PickRoot) {
  struct Row {
    const char* name;
    std::optional<std::string> picked;  // relative to the temp folder
    bool ok;
    bool added;
  };
  const Row rows[] = {
      {"cancelled", std::nullopt, true, false},
      {"existing folder", "books", true, true},
      {"missing folder", "gone", false, false},
      {"name that is not UTF-8 is added in its record form", "caf\xE9", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LibraryFixture f;
    fs::create_directories(f.path("books"));
    fs::create_directories(f.path("caf\xE9"));
    PickingShell shell;
    std::optional<std::string> answer;
    if (row.picked) answer = f.path(*row.picked).string();
    // Roots and answers use path_form's record form of the picked path; empty text when the dialog
    // is cancelled.
    const std::string form = answer ? path_form(std::string_view(*answer)) : std::string();
    // The picking shell stands in for the fixture's own, over the fixture's state.
    CommandEnv env{&shell, f.shared()};
    PendingCall pick = start_call(env, "pick_root");
    ASSERT_TRUE(pick.handled);
    // Exactly one dialog opened so far, with this title.
    EXPECT_EQ(shell.titles, std::vector<std::string>{"Pick a folder with audiobooks"});
    // The dispatcher returned with the dialog open: nothing is answered yet,
    // and other calls (a second pick too) are served meanwhile.
    EXPECT_EQ(pick.count(), 0);
    EXPECT_EQ(testing::call_with(env, "roots", "{}").text, "[]");
    PendingCall second = start_call(env, "pick_root");
    EXPECT_EQ(second.count(), 0);
    // One answer settles both open dialogs.
    shell.respond(answer);
    for (PendingCall* call : {&pick, &second}) {
      ASSERT_EQ(call->count(), 1);
      const Answer& r = *call->answer;
      EXPECT_EQ(r.ok, row.ok);
      if (!row.picked) {
        // A cancelled pick succeeds with an empty JSON string.
        EXPECT_EQ(r.text, "\"\"");
      } else if (row.ok) {
        EXPECT_EQ(r.text, json_text(form));
      } else {
        EXPECT_EQ(r.text, "That folder wasn't found");
      }
    }
    std::vector<std::string> expected_roots;
    if (row.added) expected_roots.push_back(form);
    // Compared as JSON values, so the expected list is built as an array of strings.
    EXPECT_EQ(f.call("roots").value(), json::Value(json::Value::Array(expected_roots.begin(), expected_roots.end())));
    if (row.added) {
      // Waits for the rescan the added root started.
      f.wait_for_rev_above(0);
    } else {
      // Nothing stored and no rescan started.
      EXPECT_FALSE(fs::exists(f.data() / "settings.json"));
      // The revision stays 0 and no scan is running.
      EXPECT_EQ(rev_of(f.call("scan_state").value()), 0u);
      EXPECT_FALSE(*f.call("scan_state").value().find("running")->as_bool());
    }
  }
}

// The file server serves book files only under the library folders (and the
// data folder's covers): add_root and remove_root change what it may serve.
TEST(LibraryCommands, AddAndRemoveRootChangeWhatTheFileServerServes) {
  LibraryFixture f;
  const fs::path book = f.path("lib") / "Book" / "01.mp3";
  // libx begins with the same characters as lib but is another folder.
  const fs::path beside = f.path("libx") / "01.mp3";
  const fs::path cover = f.data() / "covers" / "0123456789abcdef.jpg";
  // A file directly in the data folder, outside its caches and downloads.
  const fs::path data_file = f.data() / "01.mp3";
  for (const fs::path& file : {book, beside, cover, data_file}) fixtures::write_file(file, "x");
  // Asks the fake shell's real file scope, which add_root and remove_root reset.
  const auto served = [&](const fs::path& file) { return f.shell().scope.open(file.string()).has_value(); };

  ASSERT_TRUE(f.call("add_root", path_args(f.path("lib").string())).ok);
  EXPECT_TRUE(served(book));
  EXPECT_FALSE(served(beside)) << "a folder whose name only begins the same";
  EXPECT_TRUE(served(cover));
  EXPECT_FALSE(served(data_file)) << "only the caches and downloads of the data folder";
  // The file scope changes as soon as add_root answers, before its rescan is waited for.
  json::Value scan = f.wait_for_rev_above(0);

  ASSERT_TRUE(f.call("remove_root", path_args(f.path("lib").string())).ok);
  // Removing the root closes its files but not the covers.
  EXPECT_FALSE(served(book));
  EXPECT_TRUE(served(cover));
  f.wait_for_rev_above(rev_of(scan));
}

TEST(LibraryCommands, NoPathArgumentMayHoldANul) {
  LibraryFixture f;
  fs::path lib = f.path("lib");
  fs::create_directories(lib / "etc");
  // The length 5 keeps the NUL. Both lib and lib/etc exist, so the text, cut at the NUL or read
  // without it, would name a real folder.
  const std::string nul_path = json_text(lib.string() + std::string("\0/etc", 5));
  struct Row {
    const char* command;
    std::string args;
  };
  const Row rows[] = {
      {"add_root", "{\"path\":" + nul_path + "}"},
      {"remove_root", "{\"path\":" + nul_path + "}"},
      {"reveal", "{\"path\":" + nul_path + "}"},
      {"list_dirs", "{\"path\":" + nul_path + "}"},
      {"set_dur", "{\"path\":" + nul_path + ",\"dur\":12}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    auto r = f.call(row.command, row.args);
    EXPECT_FALSE(r.ok);
    // A command whose Part has a "not found" text refuses with it.
    const std::string command = row.command;
    if (command == "add_root") {
      EXPECT_EQ(r.text, "That folder wasn't found");
    } else if (command == "list_dirs") {
      // list_dirs refuses with its own not-found text.
      EXPECT_EQ(r.text, "No such file or directory");
    } else {
      // The others name the argument and the command in their refusal.
      EXPECT_EQ(r.text, "invalid argument `path` of command `" + command + "`: a path may not hold a NUL character");
    }
  }
  // Nor may an escape stand for a NUL or a '/': the record form never
  // writes either, so such a text names no folder.
  const std::string mark = "\xEF\xBF\xBD";
  // B1 exists, so the second text would name lib/B1 if its escape were read as a '/'.
  fs::create_directories(lib / "B1");
  for (const std::string& path : {lib.string() + mark + "00junk", lib.string() + mark + "2FB1"}) {
    SCOPED_TRACE(path);
    auto added = f.call("add_root", "{\"path\":" + json_text(path) + "}");
    EXPECT_FALSE(added.ok);
    EXPECT_EQ(added.text, "That folder wasn't found");
    auto listed = f.call("list_dirs", "{\"path\":" + json_text(path) + "}");
    EXPECT_FALSE(listed.ok);
    EXPECT_EQ(listed.text, "No such file or directory");
  }
  // None of the refused calls stored a root, wrote settings, revealed a file or started a scan.
  EXPECT_EQ(f.call("roots").text, "[]");
  EXPECT_FALSE(fs::exists(f.data() / "settings.json"));
  EXPECT_TRUE(f.shell().revealed.empty());
  EXPECT_EQ(rev_of(f.call("scan_state").value()), 0u);
}

// root_candidates takes drive letters, home folder and separator: four names at each drive's root,
// then four under home; with no home they start at the separator.
TEST(SuggestRoots, Candidates) {
  struct Row {
    const char* name;
    std::string drives;
    std::string home;
    char separator;
    std::vector<std::string> expected;
  };
  // With home C: the list holds C:\Audiobooks twice; duplicates are kept at this step.
  const Row rows[] = {
      {"windows drives and home", "CD", "C:\\Users\\Ann", '\\',
       {"C:\\Audiobooks", "C:\\Audio Books", "C:\\AudioBooks", "C:\\Books", "D:\\Audiobooks", "D:\\Audio Books",
        "D:\\AudioBooks", "D:\\Books", "C:\\Users\\Ann\\Audiobooks", "C:\\Users\\Ann\\Music\\Audiobooks",
        "C:\\Users\\Ann\\Documents\\Audiobooks", "C:\\Users\\Ann\\Downloads\\Audiobooks"}},
      {"no home on windows: root of the current drive", "", "", '\\',
       {"\\Audiobooks", "\\Music\\Audiobooks", "\\Documents\\Audiobooks", "\\Downloads\\Audiobooks"}},
      {"home is a bare drive", "C", "C:", '\\',
       {"C:\\Audiobooks", "C:\\Audio Books", "C:\\AudioBooks", "C:\\Books", "C:\\Audiobooks", "C:\\Music\\Audiobooks",
        "C:\\Documents\\Audiobooks", "C:\\Downloads\\Audiobooks"}},
      {"this system", "", "/home/ann", '/',
       {"/home/ann/Audiobooks", "/home/ann/Music/Audiobooks", "/home/ann/Documents/Audiobooks",
        "/home/ann/Downloads/Audiobooks"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(root_candidates(row.drives, row.home, row.separator), row.expected);
  }
  // Five drives with four names each, plus four under home: 20 + 4 = 24.
  EXPECT_EQ(root_candidates("CDEFG", "H:", '\\').size(), 24u);
}

TEST(SuggestRoots, KeepsExistingFoldersOnceInOrder) {
  fixtures::TempFolder tmp;
  fs::path t = tmp.path();
  fs::create_directories(t / "Audiobooks");
  fs::create_directories(t / "AUDIOBOOKS");  // another folder here, the same name to ASCII case
  fs::create_directories(t / "Music" / "Audiobooks");
  fs::create_directories(t / "real");
  fs::create_symlink(t / "real", t / "linked");
  fs::create_symlink(t / "nowhere", t / "broken");
  std::ofstream(t / "file").put('x');
  std::vector<std::string> candidates = {
      (t / "Music" / "Audiobooks").string(), (t / "AUDIOBOOKS").string(), (t / "missing").string(),
      (t / "file").string(), (t / "Audiobooks").string(), (t / "linked").string(), (t / "broken").string(),
      (t / "Music" / "Audiobooks").string()};
  // Kept in candidate order: missing paths, the file and the broken link go; the link to a folder
  // stays; Audiobooks goes after AUDIOBOOKS and the second Music/Audiobooks goes, as names equal
  // to ASCII case count once.
  EXPECT_EQ(existing_folders(candidates), (std::vector<std::string>{(t / "Music" / "Audiobooks").string(),
                                                                   (t / "AUDIOBOOKS").string(),
                                                                   (t / "linked").string()}));
}

// Restores one environment variable when it goes.
class EnvGuard {
 public:
  // Saves the variable's value, or that it was unset.
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    // Puts back the old value, or removes the variable if it had none.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Held as given; the name must outlive the guard, as string literals here do.
  const char* name_;
  std::optional<std::string> old_;
};

// home_folder reads USERPROFILE first, HOME when it is unset or not valid UTF-8, and "" when
// neither is set.
TEST(SuggestRoots, HomeFromTheEnvironmentThroughTheCommand) {
  EnvGuard home_guard("HOME");
  EnvGuard profile_guard("USERPROFILE");
  fixtures::TempFolder tmp;
  fs::create_directories(tmp.path() / "Downloads" / "Audiobooks");
  fs::create_directories(tmp.path() / "Audiobooks");
  ::unsetenv("USERPROFILE");
  ::setenv("HOME", tmp.path().c_str(), 1);
  // HOME alone decides when USERPROFILE is unset.
  EXPECT_EQ(home_folder(), tmp.path().string());
  LibraryFixture f;
  // Only the candidates that exist, in candidate order: home Audiobooks before
  // Downloads/Audiobooks.
  EXPECT_EQ(f.call("suggest_roots").text,
            "[" + json_text((tmp.path() / "Audiobooks").string()) + "," +
                json_text((tmp.path() / "Downloads" / "Audiobooks").string()) + "]");

  ::setenv("USERPROFILE", "/elsewhere", 1);
  EXPECT_EQ(home_folder(), "/elsewhere");
  ::setenv("USERPROFILE", "\xff", 1);  // not valid UTF-8: HOME is used
  EXPECT_EQ(home_folder(), tmp.path().string());
  ::unsetenv("USERPROFILE");
  ::unsetenv("HOME");
  EXPECT_EQ(home_folder(), "");
}

}  // namespace
}  // namespace tavro::app
