// The headless driver as a separate process: its line protocol, the start-up
// steps on damaged and missing data files, and a library built from real
// MP3 folders, all through standard input and output.

#include <csignal>
#include <cstdlib>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "base/fnv1a.h"
#include "base/path_form.h"
#include "base/product.h"
#include "driver_process.h"
#include "fixtures/fake_pc.h"
#include "fixtures/temp_folder.h"
#include "fixtures/tone_mp3.h"
#include "fixtures/wait.h"
#include "json/reader.h"
#include "json/writer.h"
#include "records/book.h"

namespace tavro::driver {
namespace {

namespace fs = std::filesystem;
using fixtures::TempFolder;
using fixtures::make_mp3;
using testing::DriverProcess;

// Builds the JSON string form of `text`, quotes included, with the project's JSON writer, so a
// path can be spliced into a call line or into an expected answer and still match.
std::string json_text(const std::string& text) {
  std::string out;
  json::append_string(out, text);
  return out;
}

// Maps every entry under `folder`, keyed by its path relative to `folder`, to its text. Keying by
// relative path lets a snapshot taken before a start be compared with one taken after it.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  // The error_code overloads end the walk quietly instead of throwing, so a folder that does not
  // exist yields an empty map.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // An entry that read_text gives no value for is recorded as empty text, so it still shows up
    // as a key in the comparison.
    files[fs::relative(it->path(), folder).string()] = fixtures::read_text(it->path()).value_or("");
  }
  return files;
}

// A first start writes one file: pc.json with a new device id, not joined,
// auto on. Checks that form and takes the file out of `files`.
void take_first_pc_json(std::map<std::string, std::string>& files) {
  auto pc = files.find("pc.json");
  ASSERT_NE(pc, files.end());
  auto cfg = json::parse_value(pc->second);
  ASSERT_TRUE(cfg.ok()) << pc->second;
  // The id is null when "my_id" is missing or is not a string; the assertion below then stops the
  // check before it is dereferenced.
  const std::string* id = cfg->find("my_id") ? cfg->find("my_id")->as_string() : nullptr;
  ASSERT_NE(id, nullptr) << pc->second;
  // 32 lowercase hex digits, for example 128 bits written two digits per byte.
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;
  // The whole file must match this exact text: no spaces, and the keys in the order my_id, parent,
  // auto.
  EXPECT_EQ(pc->second, R"({"my_id":")" + *id + R"(","parent":null,"auto":true})");
  // Removing it leaves only the files a test wrote itself, which can then be compared with the
  // snapshot taken before the start.
  files.erase(pc);
}

class DriverTest : public ::testing::Test {
 protected:
  // Writing to a driver that has already exited, as after "quit", then fails with EPIPE instead of
  // killing the test process with SIGPIPE; DriverProcess::send just stops on that failure.
  void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
  // The driver is started with tmp_/xdg as XDG_DATA_HOME, so its data folder is that folder plus
  // the product identifier.
  fs::path data() const { return tmp_ / "xdg" / kIdentifier; }
  TempFolder tmp_;
};

TEST_F(DriverTest, LineProtocol) {
  DriverProcess d(tmp_ / "xdg", tmp_.path());
  ASSERT_TRUE(d.started());
  struct Row {
    const char* name;
    std::string line;
    std::string answer;
  };
  // Each call gets exactly one answer line. The rows show that "args" may be left out, that
  // unknown keys in it are ignored, and that errors come back as {"err":...} instead of ending the
  // driver.
  const Row rows[] = {
      {"status", R"({"cmd":"scan_state"})",
       R"({"ok":{"running":false,"done":0,"total":0,"file":"","rev":0,"imported":0,"books":0,"error":""}})"},
      {"args may be left out", R"({"cmd":"roots"})", R"({"ok":[]})"},
      {"text value", R"({"cmd":"media_base","args":{"extra":1}})", R"({"ok":""})"},
      {"unknown name", R"({"cmd":"Quit","args":{}})", R"({"err":"Command Quit not found"})"},
      {"argument error", R"({"cmd":"reveal","args":{}})",
       R"({"err":"invalid argument `path` of command `reveal`: the key is missing"})"},
      {"no cmd", R"({"args":{}})", R"({"err":"a call needs \"cmd\" as a string"})"},
      {"cmd not text", R"({"cmd":7})", R"({"err":"a call needs \"cmd\" as a string"})"},
      {"task answered when done", R"({"cmd":"list_dirs","args":{"path":"/nonexistent-folder"}})",
       R"({"err":"No such file or directory"})"},
      {"no windows", R"({"cmd":"manual_open"})", R"({"err":"the headless driver has no windows"})"},
      {"picker cancelled without TAVRO_DRIVER_PICK", R"({"cmd":"pick_root"})", R"({"ok":""})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // call() gives nothing when the driver closes its output, and that compares unequal to every
    // expected answer, so a crash shows up as a mismatch instead of a hang.
    EXPECT_EQ(d.call(row.line), row.answer);
  }
  // A blank line gets no answer; a broken one gets an error line.
  d.send("   ");
  // This answer being the error for "{nope" is what shows that the blank line before it got none.
  auto broken = d.call("{nope");
  ASSERT_TRUE(broken);
  // Only the prefix is fixed; the parser's message after it may vary.
  EXPECT_TRUE(broken->starts_with(R"({"err":"not a JSON call: )")) << *broken;

  EXPECT_EQ(d.call(R"({"cmd":"quit"})"), R"({"ok":null})");
  // The driver may already be gone, so this write can fail; the line is only there to show it goes
  // unanswered.
  d.send(R"({"cmd":"roots"})");
  EXPECT_EQ(d.wait(), 0);
  // rest() reads to end of output, which comes only after the driver has exited, so an empty list
  // means "roots" got no answer.
  EXPECT_EQ(d.rest(), std::vector<std::string>{}) << "nothing is served after quit";
}

TEST_F(DriverTest, EndOfInputWaitsForEveryAnswer) {
  fs::create_directories(tmp_ / "top" / "A");
  DriverProcess d(tmp_ / "xdg", tmp_.path());
  // The folder holds one subfolder, A, with nothing inside it; the answer arrives only after
  // wait() has already closed the driver's input.
  d.send(R"({"cmd":"list_dirs","args":{"path":)" + json_text((tmp_ / "top").string()) + "}}");
  d.send(R"({"cmd":"cover","args":{"id":"none"}})");
  EXPECT_EQ(d.wait(), 0);
  std::vector<std::string> lines = d.rest();
  // list_dirs is answered when its task finishes, so its answer and the cover answer may come in
  // either order; sorting makes the comparison independent of that order.
  std::sort(lines.begin(), lines.end());
  // A has no audio files and no subfolders, hence audio 0 and dirs 0.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       R"({"ok":""})",
                       R"({"ok":[{"path":)" + json_text((tmp_ / "top" / "A").string()) +
                           R"(,"name":"A","audio":0,"dirs":0}]})"}));
}

TEST_F(DriverTest, StartUpReadsFilesAllOrNothingAndWritesOnlyTheDeviceId) {
  records::Book book;
  book.id = "/m/b";
  book.title = "Kept";
  const std::string library = records::write_books({book});
  std::string damaged_library = library;
  // Swaps the first byte of "Kept" for 0x01. The file keeps its length but no longer parses, since
  // a raw control byte is not allowed inside a JSON string.
  damaged_library[damaged_library.find("Kept")] = '\x01';  // a control byte inside a string
  struct Row {
    const char* name;
    std::map<std::string, std::string> files;  // written before start
    std::string library_answer;
    std::string roots_answer;
    std::string progress_answer;
    // Only settings.json and progress.json are expected to gain a ".bad" copy. A damaged
    // library.json or known.json is left as it was with no copy, yet it still reads as empty.
    std::vector<std::string> copied_aside;  // names that gain a ".bad" copy
  };
  const Row rows[] = {
      {"clean account", {}, R"({"ok":[]})", R"({"ok":[]})", R"({"ok":{}})", {}},
      {"valid files", {{"library.json", library}, {"progress.json", R"({"/m/b":{"t":1}})"}},
       R"({"ok":)" + library + "}", R"({"ok":[]})", R"({"ok":{"/m/b":{"t":1}}})", {}},
      {"library.json with one broken byte", {{"library.json", damaged_library}}, R"({"ok":[]})", R"({"ok":[]})",
       R"({"ok":{}})", {}},
      {"library.json cut short", {{"library.json", library.substr(0, library.size() - 1)}}, R"({"ok":[]})",
       R"({"ok":[]})", R"({"ok":{}})", {}},
      {"settings.json with trailing text", {{"settings.json", R"({"roots":["/m"],"sabp_done":[]} x)"}},
       R"({"ok":[]})", R"({"ok":[]})", R"({"ok":{}})", {"settings.json"}},
      {"progress.json not an object", {{"progress.json", "[1]"}}, R"({"ok":[]})", R"({"ok":[]})", R"({"ok":{}})",
       {"progress.json"}},
      {"known.json damaged", {{"known.json", "{\"a\":"}}, R"({"ok":[]})", R"({"ok":[]})", R"({"ok":{}})", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets its own data folder, so what one start writes cannot leak into the next row.
    TempFolder tmp;
    fs::path data = tmp / "xdg" / kIdentifier;
    fs::create_directories(data);
    for (const auto& [name, bytes] : row.files) {
      fixtures::write_file(data / name, bytes);
    }
    auto before = snapshot(data);
    DriverProcess d(tmp / "xdg", tmp.path());
    EXPECT_EQ(d.call(R"({"cmd":"library"})"), row.library_answer);
    EXPECT_EQ(d.call(R"({"cmd":"roots"})"), row.roots_answer);
    EXPECT_EQ(d.call(R"({"cmd":"progress_all"})"), row.progress_answer);
    // The counters start at zero whatever library.json held.
    EXPECT_EQ(d.call(R"({"cmd":"scan_state"})"),
              R"({"ok":{"running":false,"done":0,"total":0,"file":"","rev":0,"imported":0,"books":0,"error":""}})");
    // The PC client started with the library.
    EXPECT_EQ(d.call(R"({"cmd":"pc_state"})"),
              R"({"ok":{"joined":false,"pc":"","online":false,"msg":"","auto":true,"dl":"","dl_done":0,)"
              R"("dl_total":0,"queue":[],"rev":0,"books":0}})");
    // Waiting for the exit before taking the snapshot makes sure every write the driver does on
    // the way out has finished.
    EXPECT_EQ(d.wait(), 0);
    auto expected = before;
    // A copied-aside file keeps its original as well: the expected map still holds the name with
    // its old bytes, plus name.bad with the same bytes.
    for (const std::string& name : row.copied_aside) expected[name + ".bad"] = before[name];
    auto after = snapshot(data);
    // Nothing in `before` is named pc.json, so once it is taken out, `after` must equal `expected`
    // exactly; any other file written or changed fails the row.
    take_first_pc_json(after);
    EXPECT_EQ(after, expected);
  }
}

// tmp_/xdg does not exist before this start; the driver has to create the whole path down to the
// data folder.
TEST_F(DriverTest, DataFolderIsCreatedOnFirstStart) {
  DriverProcess d(tmp_ / "xdg", tmp_.path());
  EXPECT_EQ(d.call(R"({"cmd":"roots"})"), R"({"ok":[]})");
  EXPECT_EQ(d.wait(), 0);
  EXPECT_TRUE(fs::is_directory(data()));
  auto files = snapshot(data());
  take_first_pc_json(files);
  EXPECT_EQ(files, (std::map<std::string, std::string>{}));
}

TEST_F(DriverTest, CrashLogOfTheDataFolderIsHandedOutOnce) {
  fs::create_directories(data());
  // Ordinary multi-line text; the newlines must come back escaped inside the JSON answer.
  const std::string log = "TAVRO Books native code failed: panicked at a.cpp:1:1:\nboom\n0: f";
  fixtures::write_file(data() / "crash-native.txt", log);
  DriverProcess d(tmp_ / "xdg", tmp_.path());
  EXPECT_EQ(d.call(R"({"cmd":"crash_native"})"), R"({"ok":)" + json_text(log) + "}");
  // The first call hands the log out and removes it, so the second finds nothing and answers with
  // empty text.
  EXPECT_EQ(d.call(R"({"cmd":"crash_native"})"), R"({"ok":""})");
  EXPECT_EQ(d.wait(), 0);
  EXPECT_FALSE(fs::exists(data() / "crash-native.txt"));
}

// Polls scan_state until a rescan after `rev` has finished; its answer.
json::Value wait_for_rev_above(DriverProcess& d, std::uint64_t rev) {
  // The lambda is the poller the wait fixture calls repeatedly; it returns the "ok" object of a
  // scan_state answer.
  return fixtures::wait_for_rescan(
      [&d]() -> json::Value {
        auto line = d.call(R"({"cmd":"scan_state"})");
        // A missing answer is turned into an error Result so that the lookup below treats it like
        // a line that does not parse.
        auto parsed = line ? json::parse_value(*line) : Result<json::Value>(Error{"no answer"});
        const json::Value* ok = parsed ? parsed->find("ok") : nullptr;
        // A default json::Value stands for "no usable answer" on this attempt.
        return ok ? *ok : json::Value();
      },
      rev);
}

// Gives the book ids in the order the library answer lists them. An absent line, a parse failure
// or an "ok" that is not an array all give an empty list.
std::vector<std::string> ids_of(const std::optional<std::string>& library_line) {
  std::vector<std::string> ids;
  if (!library_line) return ids;
  auto parsed = json::parse_value(*library_line);
  if (!parsed || !parsed->find("ok") || !parsed->find("ok")->as_array()) return ids;
  for (const json::Value& b : *parsed->find("ok")->as_array()) ids.push_back(*b.find("id")->as_string());
  return ids;
}

TEST_F(DriverTest, LibraryFromRealFolders) {
  fs::path lib = tmp_ / "lib";
  make_mp3(lib / "First" / "1.mp3", 1);
  make_mp3(lib / "Second" / "1.mp3", 1);
  fs::path picked = tmp_ / "picked";
  make_mp3(picked / "Third" / "1.mp3", 1);
  {
    // With TAVRO_DRIVER_PICK set, pick_root answers with that path and adds it as a root. Without
    // it, pick_root answers with empty text.
    DriverProcess d(tmp_ / "xdg", tmp_.path(), {{"TAVRO_DRIVER_PICK", picked.string()}});
    // add_root answers at once; the scan runs afterwards, so the books are counted only after
    // waiting for the scan revision to rise.
    EXPECT_EQ(d.call(R"({"cmd":"add_root","args":{"path":)" + json_text(lib.string()) + "}}"), R"({"ok":null})");
    json::Value scan = wait_for_rev_above(d, 0);
    EXPECT_EQ(*scan.find("books")->as_uint(), 2u);
    // Each book folder holding an MP3 becomes one book whose id is that folder's path; here the
    // library lists First before Second.
    EXPECT_EQ(ids_of(d.call(R"({"cmd":"library"})")),
              (std::vector<std::string>{(lib / "First").string(), (lib / "Second").string()}));

    EXPECT_EQ(d.call(R"({"cmd":"pick_root"})"), R"({"ok":)" + json_text(picked.string()) + "}");
    // Each wait passes the last revision seen, so it returns only after the rescan this call set
    // off has finished, not the earlier one.
    scan = wait_for_rev_above(d, *scan.find("rev")->as_uint());
    EXPECT_EQ(*scan.find("books")->as_uint(), 3u);
    EXPECT_EQ(d.call(R"({"cmd":"roots"})"),
              R"({"ok":[)" + json_text(lib.string()) + "," + json_text(picked.string()) + "]}");

    EXPECT_EQ(d.call(R"({"cmd":"remove_root","args":{"path":)" + json_text(lib.string()) + "}}"), R"({"ok":null})");
    scan = wait_for_rev_above(d, *scan.find("rev")->as_uint());
    EXPECT_EQ(ids_of(d.call(R"({"cmd":"library"})")), (std::vector<std::string>{(picked / "Third").string()}));
    EXPECT_EQ(d.wait(), 0);
  }
  // The next start rescans the saved root at once and serves the saved books
  // meanwhile.
  DriverProcess d(tmp_ / "xdg", tmp_.path());
  // Asked before any rescan finishes, so this answer comes from the saved records.
  EXPECT_EQ(ids_of(d.call(R"({"cmd":"library"})")), (std::vector<std::string>{(picked / "Third").string()}));
  json::Value scan = wait_for_rev_above(d, 0);
  // rev 1 shows this is the first scan of the new process, the one it runs at start.
  EXPECT_EQ(*scan.find("rev")->as_uint(), 1u);
  EXPECT_EQ(d.wait(), 0);
}

// Names that are not UTF-8, as an old archive leaves them (Latin-1 here),
// beside a UTF-8 name that looks like the record form of one of them. Every
// book gets its own id, every path in the records leads back to a real
// file, what a person reads is readable, covers answer, and a place set by
// id survives a restart and the rescan it brings.
TEST_F(DriverTest, NamesThatAreNotUtf8FindTheirFilesAgain) {
  const fs::path lib = tmp_ / "lib";
  // E9 and E8 are Latin-1 bytes; on their own they are not valid UTF-8.
  const fs::path creme = lib / "Caf\xE9 Cr\xE8me";  // folder picture
  const fs::path acute = lib / "Caf\xE9";           // the issue's pair of names
  const fs::path grave = lib / "Caf\xE8";           // embedded picture
  // A valid UTF-8 name: the replacement character followed by "E9". It must still get an id of its
  // own, distinct from acute's.
  const fs::path look_alike = lib / "Caf\xEF\xBF\xBD" "E9";
  make_mp3(creme / "01 - Ch\xE2pitre.mp3", 1);
  make_mp3(creme / "02 - Fin.mp3", 1);
  fixtures::write_file(creme / "cover.jpg", "picture bytes");
  make_mp3(acute / "1.mp3", 1);
  const std::string picture = (tmp_ / "pic.png").string();
  // Makes an 8x8 red PNG to embed; this needs ffmpeg on PATH, and the test stops if it fails.
  ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=red:s=8x8 -frames:v 1 '" + picture +
                         "'").c_str()),
            0);
  // The PNG is a second input; the maps take audio from the tone and the picture as a copied video
  // stream, written with an ID3v2.3 tag, so the MP3 carries an embedded cover.
  make_mp3(grave / "1.mp3", 1, "-i '" + picture + "'", "-map 0:a -map 1:v -c:v copy -id3v2_version 3");
  make_mp3(look_alike / "1.mp3", 1);

  // The record form of a path made of these bytes.
  const auto form = [](const fs::path& path) { return path_form(path); };
  // A linear search by id; nullptr when no book has that id.
  const auto book_of = [](const json::Value& library, const std::string& id) -> const json::Value* {
    for (const json::Value& b : *library.find("ok")->as_array()) {
      if (*b.find("id")->as_string() == id) return &b;
    }
    return nullptr;
  };
  // The place is keyed by the record form of creme's path, and the same id has to find it again
  // after the restart.
  const std::string progress_line = R"({"cmd":"progress_set","args":{"id":)" + json_text(form(creme)) +
                                    R"(,"p":{"at":5,"rel":"02 - Fin.mp3","t":0.5}}})";
  {
    DriverProcess d(tmp_ / "xdg", tmp_.path());
    // The root is given in record form, not as native bytes, and the driver has to map it back to
    // the real folder.
    ASSERT_EQ(d.call(R"({"cmd":"add_root","args":{"path":)" + json_text(form(lib)) + "}}"), R"({"ok":null})");
    json::Value scan = wait_for_rev_above(d, 0);
    EXPECT_EQ(*scan.find("books")->as_uint(), 4u);
    const std::optional<std::string> line = d.call(R"({"cmd":"library"})");
    ASSERT_TRUE(line);
    auto library = json::parse_value(*line);
    ASSERT_TRUE(library.ok()) << *line;

    std::set<std::string> ids;
    for (const json::Value& b : *library->find("ok")->as_array()) {
      const std::string& id = *b.find("id")->as_string();
      EXPECT_TRUE(ids.insert(id).second) << "two books share " << id;
      // native_path has to turn each recorded dir and file path back into the original bytes, or
      // the checks for a real directory and file fail.
      EXPECT_TRUE(fs::is_directory(native_path(*b.find("dir")->as_string()))) << id;
      for (const json::Value& f : *b.find("files")->as_array()) {
        EXPECT_TRUE(fs::is_regular_file(native_path(*f.find("path")->as_string()))) << *line;
      }
    }
    EXPECT_EQ(ids, (std::set<std::string>{form(creme), form(acute), form(grave), form(look_alike)}));

    const json::Value* book = book_of(*library, form(creme));
    ASSERT_NE(book, nullptr) << *line;
    // The title a person reads is valid UTF-8: the Latin-1 bytes come out as the characters they
    // stand for.
    EXPECT_EQ(*book->find("title")->as_string(), "Café Crème");
    const auto& chapters = *book->find("chapters")->as_array();
    ASSERT_EQ(chapters.size(), 2u) << *line;
    EXPECT_NE(chapters[0].find("title")->as_string()->find("Châpitre"), std::string::npos) << *line;
    // A file's rel is the record form of its name within the book folder, not the raw bytes.
    EXPECT_EQ(*book->find("files")->as_array()->at(0).find("rel")->as_string(), form(fs::path("01 - Ch\xE2pitre.mp3")));
    EXPECT_EQ(*book_of(*library, form(acute))->find("title")->as_string(), "Café");
    EXPECT_EQ(*book_of(*library, form(grave))->find("title")->as_string(), "Cafè");

    // The folder picture comes back as it is in the records; the embedded
    // one is read from the file and cached.
    EXPECT_EQ(d.call(R"({"cmd":"cover","args":{"id":)" + json_text(form(creme)) + "}}"),
              R"({"ok":)" + json_text(form(creme / "cover.jpg")) + "}");
    // The grave book has no cover.jpg, so its cover has to come from the embedded picture; only a
    // non-empty path to an existing file is checked, not where that file lives.
    const std::optional<std::string> cover = d.call(R"({"cmd":"cover","args":{"id":)" + json_text(form(grave)) + "}}");
    ASSERT_TRUE(cover);
    auto cover_value = json::parse_value(*cover);
    ASSERT_TRUE(cover_value.ok()) << *cover;
    const std::string* cached = cover_value->find("ok") ? cover_value->find("ok")->as_string() : nullptr;
    ASSERT_NE(cached, nullptr) << *cover;
    ASSERT_FALSE(cached->empty()) << *cover;
    EXPECT_TRUE(fs::is_regular_file(native_path(*cached))) << *cover;

    // Sets the place that the second start must report unchanged.
    EXPECT_EQ(d.call(progress_line), R"({"ok":null})");
    EXPECT_EQ(d.wait(), 0);
  }
  // The next start keeps the place under the same id, and its rescan finds
  // the same books again.
  DriverProcess d(tmp_ / "xdg", tmp_.path());
  const std::string place = json_text(form(creme)) + R"(:{"at":5,"rel":"02 - Fin.mp3","t":0.5})";
  // Checked both before and after the start's rescan, so the place neither depends on the rescan
  // nor is lost by it.
  EXPECT_EQ(d.call(R"({"cmd":"progress_all"})"), R"({"ok":{)" + place + "}}");
  json::Value scan = wait_for_rev_above(d, 0);
  EXPECT_EQ(*scan.find("books")->as_uint(), 4u);
  // value_or("") turns a missing answer into a parse failure, which the assertion below then
  // catches.
  auto after = json::parse_value(d.call(R"({"cmd":"library"})").value_or(""));
  ASSERT_TRUE(after.ok());
  EXPECT_NE(book_of(*after, form(creme)), nullptr);
  EXPECT_EQ(d.call(R"({"cmd":"progress_all"})"), R"({"ok":{)" + place + "}}");
  EXPECT_EQ(d.wait(), 0);
}

// An automated run finds and joins PCs only at the targets its environment
// names; without them it probes no one.
TEST_F(DriverTest, PcDiscoveryOnlyWhereAutomationSays) {
  fixtures::FakePc pc;
  pc.set_books(R"([{"id":"b7","title":"Harbour"}])", "r1");
  const std::string port = std::to_string(pc.http_port());
  {
    DriverProcess d(tmp_ / "xdg", tmp_.path(),
                    {{"TAVRO_AUTOMATION", "1"},
                     {"TAVRO_PC_DISCOVERY", "127.0.0.2:" + std::to_string(pc.udp_port())}});
    // The answer gives the fake's HTTP port and its own name, not the name the join below passes.
    EXPECT_EQ(d.call(R"({"cmd":"pc_find"})"), R"({"ok":[{"ip":"127.0.0.2","port":)" + port + R"(,"name":"Den PC"}]})");
    EXPECT_EQ(d.call(R"({"cmd":"pc_join","args":{"ip":"127.0.0.2","port":)" + port + R"(,"name":"Den"}})"),
              R"({"ok":"allowed"})");
    const std::optional<std::string> books = d.call(R"({"cmd":"pc_books","args":{"refresh":true}})");
    ASSERT_TRUE(books);
    EXPECT_NE(books->find(R"("id":"b7","title":"Harbour")"), std::string::npos) << *books;
    EXPECT_EQ(d.wait(), 0);
  }
  // Probes so far come from the first start; the second start must not add to them.
  const std::size_t probes = pc.probes();
  EXPECT_GE(probes, 1u);
  // Same data folder, so the device is already joined from the first start, yet no discovery
  // target is named.
  DriverProcess d(tmp_ / "xdg", tmp_.path(), {{"TAVRO_AUTOMATION", "1"}});
  EXPECT_EQ(d.call(R"({"cmd":"pc_find"})"), R"({"ok":[]})");
  EXPECT_EQ(d.wait(), 0);
  EXPECT_EQ(pc.probes(), probes);
}

// From joining to a place on the PC, through the program's own start-up
// and dispatcher: the book downloads, shows in the library with its files
// in its folder, and a place set for it reaches the PC.
TEST_F(DriverTest, PcBookDownloadedIntoTheLibraryAndItsPlaceSent) {
  fixtures::FakePc pc;
  // The file size of 6 matches the 6 bytes of "sounds".
  pc.set_books(R"([{"id":"b7","title":"Harbour","cover":true,"files":[{"rel":"01.mp3","size":6,"dur":3}]}])", "r1");
  pc.set_file("b7", 0, "sounds");
  // The cover bytes begin with a GIF header; the library entry is then expected to name cover.gif.
  pc.set_cover("b7", "GIF89a");
  const std::string port = std::to_string(pc.http_port());
  DriverProcess d(tmp_ / "xdg", tmp_.path(), {{"TAVRO_AUTOMATION", "1"}});
  EXPECT_EQ(d.call(R"({"cmd":"pc_join","args":{"ip":"127.0.0.2","port":)" + port + R"(,"name":"Den"}})"),
            R"({"ok":"allowed"})");
  const std::optional<std::string> books = d.call(R"({"cmd":"pc_books","args":{"refresh":true}})");
  ASSERT_TRUE(books);
  EXPECT_NE(books->find(R"("id":"b7")"), std::string::npos) << *books;
  EXPECT_EQ(d.call(R"({"cmd":"pc_download","args":{"id":"b7"}})"), R"({"ok":null})");
  std::optional<std::string> library;
  // Polls every 50 ms until the library lists the book under "pc:" plus the PC's id, or the driver
  // stops answering.
  fixtures::wait_until([&] {
    library = d.call(R"({"cmd":"library"})");
    return !library || library->find(R"("id":"pc:b7")") != std::string::npos;
  }, std::chrono::milliseconds(50));
  ASSERT_TRUE(library);
  EXPECT_NE(library->find(R"("title":"Harbour")"), std::string::npos) << *library;
  EXPECT_NE(library->find("cover.gif"), std::string::npos) << *library;
  EXPECT_EQ(d.call(R"({"cmd":"progress_set","args":{"id":"pc:b7","p":{"at":5,"rel":"01.mp3","t":1.5}}})"),
            R"({"ok":null})");
  // The place is sent to the PC in the background; this waits up to 30 seconds for one
  // /child/place request.
  ASSERT_TRUE(pc.wait_for_requests("/child/place", 1, std::chrono::seconds(30)));
  const auto pushed = pc.pushed_places();
  ASSERT_EQ(pushed.size(), 1u);
  // The PC receives its own id, b7, without the "pc:" prefix, and the place object exactly as it
  // was set.
  EXPECT_EQ(pushed[0].first, "b7");
  EXPECT_EQ(pushed[0].second, R"({"at":5,"rel":"01.mp3","t":1.5})");
  EXPECT_EQ(d.wait(), 0);
}

// A removal killed while it waits for the download thread, which is held
// on a file the PC has sent 1,000 bytes of: the next start neither lists
// nor queues the book, and nothing of it is on disk.
TEST_F(DriverTest, ARemovalKilledWhileItWaitsIsNotFetchedAgain) {
  fixtures::FakePc pc;
  pc.set_books(R"([{"id":"b7","title":"Harbour","files":[{"rel":"01.mp3","size":5000}]}])", "r1");
  // The fake sends 1,000 of the 5,000 body bytes and then stalls, holding the download thread
  // inside the file.
  fixtures::FakeAnswer held = fixtures::FakeAnswer::shaped(fixtures::FakeAnswer::Shape::kStall,
                                                           fixtures::FakeAnswer::status(200, std::string(5000, 'x')));
  held.stall_after = 1000;
  pc.push_answer("/child/bookfile", held);
  const std::string port = std::to_string(pc.http_port());
  // The book's download folder is named by the FNV-1a 64 hex of the PC's book id.
  const fs::path folder = data() / "pcbooks" / fnv1a_64_hex("b7");
  {
    DriverProcess d(tmp_ / "xdg", tmp_.path(), {{"TAVRO_AUTOMATION", "1"}});
    ASSERT_EQ(d.call(R"({"cmd":"pc_join","args":{"ip":"127.0.0.2","port":)" + port + R"(,"name":"Den"}})"),
              R"({"ok":"allowed"})");
    ASSERT_TRUE(d.call(R"({"cmd":"pc_books","args":{"refresh":true}})"));
    ASSERT_EQ(d.call(R"({"cmd":"pc_download","args":{"id":"b7"}})"), R"({"ok":null})");
    fixtures::wait_until([&] {
      std::error_code ec;
      // While the part file is missing, file_size reports an error value, never 1000, so the loop
      // keeps waiting.
      return fs::file_size(folder / ".01.mp3.part", ec) == 1000;
    });
    // The removal begins as its line is read; the answer to the next line
    // says it has.
    d.send(R"({"cmd":"pc_remove","args":{"id":"b7"}})");
    const std::optional<std::string> state = d.call(R"({"cmd":"pc_state"})");
    ASSERT_TRUE(state);
    // An empty queue is what shows the removal had already begun when the kill comes.
    EXPECT_NE(state->find(R"("queue":[])"), std::string::npos) << *state;
    // Killed while the removal still waits for the stalled download; the destructor then reaps the
    // process.
    ASSERT_EQ(::kill(d.pid(), SIGKILL), 0);
  }
  pc.release();
  DriverProcess again(tmp_ / "xdg", tmp_.path(), {{"TAVRO_AUTOMATION", "1"}});
  const std::optional<std::string> state = again.call(R"({"cmd":"pc_state"})");
  ASSERT_TRUE(state);
  // After the restart nothing is queued and nothing is downloading.
  EXPECT_NE(state->find(R"("queue":[])"), std::string::npos) << *state;
  EXPECT_NE(state->find(R"("dl":"")"), std::string::npos) << *state;
  const std::optional<std::string> library = again.call(R"({"cmd":"library"})");
  ASSERT_TRUE(library);
  EXPECT_EQ(library->find("pc:b7"), std::string::npos) << *library;
  // No part file, and no folder of the book, is left on disk.
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(again.wait(), 0);
  // One bookfile request in total: the first start's stalled one. The restart never asked for the
  // file again.
  EXPECT_EQ(pc.requests_for("/child/bookfile").size(), 1u);
}

}  // namespace
}  // namespace tavro::driver
