#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "fixtures/temp_folder.h"
#include "records/known.h"

namespace tavro::records {
namespace {

using fixtures::TempFolder;
using fixtures::read_text;

Known full_known() {
  Known k;
  k.size = 123456789;
  k.mtime = 1700000000;
  k.dur = 3600.5;
  k.title = "T\"1";
  k.album = "Album";
  k.artist = "Art\xc3\xa9";
  k.track = 4294967295u;
  k.chapters = {{0.0, "Intro"}, {1e-6, "Next"}};
  k.has_cover = true;
  k.series = "S";
  k.spart = "2.5";
  k.v = 2;
  return k;
}

TEST(Known, WriterFormAndRoundTrip) {
  EXPECT_EQ(write_known({}), "{}");
  KnownMap one{{"/m/a.mp3", full_known()}};
  EXPECT_EQ(write_known(one),
            R"({"/m/a.mp3":{"size":123456789,"mtime":1700000000,"dur":3600.5,"title":"T\"1",)"
            R"("album":"Album","artist":"Art)" "\xc3\xa9" R"(","track":4294967295,)"
            R"("chapters":[[0.0,"Intro"],[1e-6,"Next"]],"has_cover":true,"series":"S","spart":"2.5","v":2}})");
  KnownMap many;
  for (int i = 0; i < 50; ++i) {
    Known k = full_known();
    k.size = static_cast<std::uint64_t>(i);
    many["/m/" + std::to_string(i) + ".mp3"] = k;
  }
  // Two \ and / spellings of one path stay two entries.
  many["C:\\m\\a.mp3"] = Known{};
  many["C:/m/a.mp3"] = full_known();
  auto back = parse_known(write_known(many));
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(*back, many);
  EXPECT_NO_THROW(nlohmann::json::parse(write_known(many)));
}

struct Row {
  const char* name;
  std::string text;
  bool refused;
  KnownMap want;  // when read
};

Known with_size_mtime_dur(std::uint64_t size, std::uint64_t mtime, double dur) {
  Known k;
  k.size = size;
  k.mtime = mtime;
  k.dur = dur;
  return k;
}

TEST(Known, ReaderEdgeCases) {
  const Row rows[] = {
      {"empty object", "{}", false, {}},
      {"empty record object", R"({"a":{}})", false, {{"a", Known{}}}},
      {"empty record array", R"({"a":[]})", false, {{"a", Known{}}}},
      {"only size and mtime", R"({"a":{"mtime":9,"size":8}})", false, {{"a", with_size_mtime_dur(8, 9, 0.0)}}},
      {"array of three", R"({"a":[8,9,7]})", false, {{"a", with_size_mtime_dur(8, 9, 7.0)}}},
      {"empty key", R"({"":{}})", false, {{"", Known{}}}},
      {"unknown member skipped", R"({"a":{"x":[{"y":1}],"size":8}})", false, {{"a", with_size_mtime_dur(8, 0, 0.0)}}},
      {"same key twice keeps the later", R"({"a":{"size":1},"a":{"size":2}})", false,
       {{"a", with_size_mtime_dur(2, 0, 0.0)}}},
      {"dur given as integer", R"({"a":{"dur":7}})", false, {{"a", with_size_mtime_dur(0, 0, 7.0)}}},
      {"null dur reads as zero", R"({"a":{"dur":null,"size":3}})", false, {{"a", with_size_mtime_dur(3, 0, 0.0)}}},
      {"array of thirteen", R"({"a":[0,0,0,"","","",0,[],false,"","",2,1]})", true, {}},
      {"title twice", R"({"a":{"title":"x","title":"x"}})", true, {}},
      {"pair of one", R"({"a":{"chapters":[[1.0]]}})", true, {}},
      {"pair of three", R"({"a":{"chapters":[[1.0,"c",2]]}})", true, {}},
      {"pair in object form", R"({"a":{"chapters":[{"start":1.0,"title":"c"}]}})", true, {}},
      {"pair title not a string", R"({"a":{"chapters":[[1.0,2]]}})", true, {}},
      {"v of 256", R"({"a":{"v":256}})", true, {}},
      {"track of -1", R"({"a":{"track":-1}})", true, {}},
      {"size of 1.0", R"({"a":{"size":1.0}})", true, {}},
      {"a string record", R"({"a":"x"})", true, {}},
      {"null record", R"({"a":null})", true, {}},
      {"null title", R"({"a":{"title":null}})", true, {}},
      {"array at the top", "[]", true, {}},
      {"text after the object", "{} 1", true, {}},
      {"broken", R"({"a":{})", true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder dir;
    dir.write("known.json", row.text);
    KnownMap got = load_known(dir.path());
    auto parsed = parse_known(row.text);
    EXPECT_EQ(parsed.ok(), !row.refused);
    EXPECT_EQ(got, row.want);
  }
}

TEST(Known, ReaderErrorTexts) {
  struct ErrRow {
    const char* name;
    std::string text;
    std::string error;
  };
  const ErrRow rows[] = {
      {"pair of one", R"({"a":{"chapters":[[1.0]]}})",
       "invalid length 1, expected a tuple of size 2 at line 1 column 23"},
      {"scalar record", R"({"a":5})", "invalid type: integer `5`, expected struct Known at line 1 column 6"},
      {"thirteen elements", R"({"a":[0,0,0,"","","",0,[],false,"","",2,1]})",
       "invalid length 13, expected struct Known with 12 elements at line 1 column 42"},
      {"v of 256", R"({"a":{"v":256}})", "invalid value: integer `256`, expected u8 at line 1 column 13"},
  };
  for (const ErrRow& row : rows) {
    SCOPED_TRACE(row.name);
    auto parsed = parse_known(row.text);
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, row.error);
  }
}

TEST(Known, NonFiniteDurationStillReadsBack) {
  Known k = full_known();
  k.dur = std::nan("");
  k.chapters = {{std::numeric_limits<double>::infinity(), "c"}};
  std::string text = write_known({{"a", k}});
  auto back = parse_known(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->at("a").dur, 0.0);
  EXPECT_EQ(back->at("a").chapters[0].start, 0.0);
  EXPECT_EQ(back->at("a").title, k.title);
}

TEST(Known, SaveWritesTheFile) {
  TempFolder dir;
  KnownMap map{{"/m/a.mp3", full_known()}};
  EXPECT_TRUE(store_known(dir.path(), map));
  EXPECT_EQ(load_known(dir.path()), map);
  EXPECT_EQ(parse_known(read_text(dir / "known.json").value_or("")).value(), map);
  EXPECT_FALSE(std::filesystem::exists(dir / "known.tmp"));
}

}  // namespace
}  // namespace tavro::records
