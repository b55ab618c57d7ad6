// The update manifest: both forms, what makes an offer, and the texts for a
// manifest that cannot be used.

#include <gtest/gtest.h>

#include "updater/manifest.h"

namespace tavro::updater {
namespace {

struct Expect {
  bool ok;
  bool offered;
  std::string version_or_error;
  std::string notes;
  std::string url;
};

// Each row reads one manifest text with running version 0.1.36 and platform key linux-x86_64, then
// checks success, whether an offer came out and the offer's fields; an error row compares the
// whole message text.
TEST(Manifest, Table) {
  // The running version comes from the same parser the manifest's version goes through, so both
  // sides are compared by semantic-version precedence.
  auto running = parse_semver("0.1.36");
  ASSERT_TRUE(running.ok());
  const std::string platforms =
      R"("platforms":{"linux-x86_64":{"url":"https://u/x64","signature":"S64"},)"
      R"("linux-aarch64":{"url":"https://u/arm","signature":"SARM"}})";
  struct Row {
    const char* name;
    std::string text;
    Expect expect;
  };
  // The rows show that a version not newer than 0.1.36 yields no offer even when our platform, its
  // url or the signature is missing, while a newer version with a missing piece is an error;
  // 0.1.100 is newer than 0.1.36 because parts compare as numbers.
  const Row rows[] = {
      {"platforms form", R"({"version":"0.1.37","notes":"Fixes","pub_date":"2024-01-01T00:00:00Z",)" + platforms + "}",
       {true, true, "0.1.37", "Fixes", "https://u/x64"}},
      {"top-level form", R"({"version":"0.2.0","url":"https://u/one","signature":"S1"})",
       {true, true, "0.2.0", "", "https://u/one"}},
      {"platforms win over the top level",
       R"({"version":"0.2.0","url":"https://u/one","signature":"S1",)" + platforms + "}",
       {true, true, "0.2.0", "", "https://u/x64"}},
      {"null notes", R"({"version":"0.2.0","notes":null,"url":"https://u/one","signature":"S1"})",
       {true, true, "0.2.0", "", "https://u/one"}},
      {"numbers compare as numbers", R"({"version":"0.1.100","url":"https://u/one","signature":"S1"})",
       {true, true, "0.1.100", "", "https://u/one"}},
      {"same version", R"({"version":"0.1.36",)" + platforms + "}", {true, false, "", "", ""}},
      {"older version", R"({"version":"0.1.9",)" + platforms + "}", {true, false, "", "", ""}},
      {"pre-release of the running version", R"({"version":"0.1.36-rc.1"})", {true, false, "", "", ""}},
      {"build metadata only", R"({"version":"0.1.36+build.7"})", {true, false, "", "", ""}},
      {"older without our platform", R"({"version":"0.1.0","platforms":{"windows-x86_64":{}}})",
       {true, false, "", "", ""}},
      {"missing platform", R"({"version":"0.1.37","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
       {false, false, "the update manifest offers nothing for linux-x86_64", "", ""}},
      {"platform without a url", R"({"version":"0.1.37","platforms":{"linux-x86_64":{"signature":"s"}}})",
       {false, false, "the update manifest has no \"url\" for linux-x86_64", "", ""}},
      {"top level without a signature", R"({"version":"0.1.37","url":"https://u/one"})",
       {false, false, "the update manifest has no \"signature\" at its top level", "", ""}},
      {"missing version", R"({"notes":"x",)" + platforms + "}",
       {false, false, "the update manifest has no version", "", ""}},
      {"version not text", R"({"version":37})", {false, false, "the update manifest has no version", "", ""}},
      {"version not a version", R"({"version":"v0.1.37"})",
       {false, false, "the update manifest's version \"v0.1.37\" is not a semantic version", "", ""}},
      {"notes not text", R"({"version":"0.1.37","notes":5,"url":"u","signature":"s"})",
       {false, false, "the update manifest's \"notes\" is not text", "", ""}},
      {"not an object", R"(["0.1.37"])", {false, false, "the update manifest is not a JSON object", "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto read = read_manifest(row.text, *running, "linux-x86_64");
    // An unexpected error message is printed with the failure so the row shows why it went the
    // other way.
    ASSERT_EQ(read.ok(), row.expect.ok) << (read.ok() ? "" : read.error().message);
    if (!read.ok()) {
      EXPECT_EQ(read.error().message, row.expect.version_or_error);
      continue;
    }
    // On success read holds an optional offer: empty means the manifest was valid but offers
    // nothing to this running version.
    ASSERT_EQ(read->has_value(), row.expect.offered);
    if (!row.expect.offered) continue;
    EXPECT_EQ((*read)->version, row.expect.version_or_error);
    EXPECT_EQ((*read)->notes, row.expect.notes);
    EXPECT_EQ((*read)->url, row.expect.url);
  }
}

// The platform key argument alone decides which entry is taken: with linux-aarch64 the offer
// carries "b" and "B", and the linux-x86_64 entry listed first is passed over.
TEST(Manifest, OtherPlatformKeyPicksItsOwnEntry) {
  auto running = parse_semver("0.1.36");
  auto read = read_manifest(
      R"({"version":"0.1.37","platforms":{"linux-x86_64":{"url":"a","signature":"A"},)"
      R"("linux-aarch64":{"url":"b","signature":"B"}}})",
      *running, "linux-aarch64");
  ASSERT_TRUE(read.ok());
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ((*read)->url, "b");
  EXPECT_EQ((*read)->signature, "B");
}

// Empty text, an unclosed object, a trailing comma, plain words and text after a complete object
// must all give the same message prefix; what follows the prefix is not fixed.
TEST(Manifest, MalformedJsonIsAnErrorText) {
  auto running = parse_semver("0.1.36");
  for (std::string_view text : {"", "{", R"({"version":"0.1.37",})", "not json", R"({"version":"0.1.37"} x)"}) {
    SCOPED_TRACE(text);
    auto read = read_manifest(text, *running, "linux-x86_64");
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().message.starts_with("the update manifest is not valid JSON: ")) << read.error().message;
  }
}

}  // namespace
}  // namespace tavro::updater
