// Minisign checks against keys and signatures that the minisign tool makes
// now: both signature forms pass, and every change to the file, the key or
// the signature is refused.

#include <gtest/gtest.h>

#include "fixtures/minisign_tool.h"
#include "fixtures/temp_folder.h"
#include "updater/minisign.h"

namespace tavro::updater {
namespace {

using fixtures::base64_decode;
using fixtures::base64_encode;

// Views the string's bytes as unsigned bytes for verify_minisign; the span points into s, so s
// must outlive every use of it.
std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Each test gets two fresh key pairs and a package file in a temporary folder, and signatures made
// by the minisign tool itself, so the parser and verifier are checked against the real tool's
// output.
class Minisign : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body too, so no test here runs without the tool.
    if (!fixtures::have_minisign()) GTEST_SKIP() << "minisign is not installed";
    // ours is the trusted key; theirs only signs, to show a signature from another key is refused.
    ours_ = fixtures::make_minisign_keys(dir_.path(), "ours");
    theirs_ = fixtures::make_minisign_keys(dir_.path(), "theirs");
    // The literal is split after "\x7f" so the escape does not take in the hex digit E; 1 + 20
    // characters give the length 21, and with 5000 'x' the package is 5021 bytes.
    package_ = std::string("\x7f" "ELF pretend program ", 21) + std::string(5000, 'x');
    // The package is written to disk because the tool signs a file, while verify_minisign is given
    // the same bytes from memory.
    file_ = dir_.path() / "package";
    fixtures::write_file(file_, package_);
  }

  // On a parse failure the expectation is recorded and an empty key is returned, so the test
  // carries on and fails at verification instead of stopping here.
  MinisignKey key(const fixtures::MinisignKeyPair& pair) {
    auto k = read_minisign_key(pair.public_key);
    EXPECT_TRUE(k.ok()) << (k.ok() ? "" : k.error().message);
    return k.ok() ? *k : MinisignKey{};
  }

  // legacy picks the tool's older signature form; the signature file text is read back with
  // read_minisign_signature as the updater would read it.
  MinisignSignature signature(const fixtures::MinisignKeyPair& pair, bool legacy) {
    auto s = read_minisign_signature(fixtures::minisign_sign(pair, file_, legacy));
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error().message);
    return s.ok() ? *s : MinisignSignature{};
  }

  fixtures::TempFolder dir_;
  fixtures::MinisignKeyPair ours_;
  fixtures::MinisignKeyPair theirs_;
  std::string package_;
  std::filesystem::path file_;
};

// The legacy form must come back with prehashed false and the other with true; each form must
// verify and then refuse the package with one bit changed or one byte dropped.
TEST_F(Minisign, BothFormsVerifyAndRefuseAFlippedByte) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    MinisignSignature sig = signature(ours_, legacy);
    EXPECT_EQ(sig.prehashed, !legacy);
    EXPECT_TRUE(verify_minisign(key(ours_), sig, bytes_of(package_)).ok());
    // For the 5021-byte package these are positions 0, 2510 and 5020, the first, middle and last
    // byte.
    for (std::size_t at : {std::size_t{0}, package_.size() / 2, package_.size() - 1}) {
      std::string changed = package_;
      changed[at] ^= 0x01;
      auto verdict = verify_minisign(key(ours_), sig, bytes_of(changed));
      EXPECT_EQ(verdict.message(), "the update's signature does not match the package") << at;
    }
    // A package one byte short is refused too; only failure is required, not a particular message.
    std::string shorter = package_.substr(0, package_.size() - 1);
    EXPECT_FALSE(verify_minisign(key(ours_), sig, bytes_of(shorter)).ok());
  }
}

TEST_F(Minisign, AnotherKeysSignatureIsRefused) {
  MinisignSignature sig = signature(theirs_, false);
  auto verdict = verify_minisign(key(ours_), sig, bytes_of(package_));
  ASSERT_FALSE(verdict.ok());
  // Their signature still names their own key id, which is what the refusal message reports.
  EXPECT_TRUE(verdict.message().starts_with("the update was signed with another key (key id ")) << verdict.message();

  // Their signature passed off under our key id still fails on the key itself.
  sig.key_id = key(ours_).key_id;
  // With the key id now matching, the refusal becomes the package mismatch, so the signature bytes
  // are still checked against our key and not accepted on the id alone.
  EXPECT_EQ(verify_minisign(key(ours_), sig, bytes_of(package_)).message(),
            "the update's signature does not match the package");
}

// Each byte of the signature, the global signature and the key id is changed in turn; only
// global-signature changes must give the trusted-comment message, the others need only fail.
TEST_F(Minisign, EveryChangedSignatureByteIsRefused) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    const MinisignSignature good = signature(ours_, legacy);
    const MinisignKey k = key(ours_);
    for (std::size_t i = 0; i < good.signature.size(); ++i) {
      MinisignSignature bad = good;
      bad.signature[i] ^= 0x80;
      EXPECT_FALSE(verify_minisign(k, bad, bytes_of(package_)).ok()) << "signature byte " << i;
    }
    for (std::size_t i = 0; i < good.global_signature.size(); ++i) {
      MinisignSignature bad = good;
      bad.global_signature[i] ^= 0x80;
      EXPECT_EQ(verify_minisign(k, bad, bytes_of(package_)).message(),
                "the update signature's trusted comment does not verify")
          << "global byte " << i;
    }
    for (std::size_t i = 0; i < good.key_id.size(); ++i) {
      MinisignSignature bad = good;
      bad.key_id[i] ^= 0x01;
      EXPECT_FALSE(verify_minisign(k, bad, bytes_of(package_)).ok()) << "key id byte " << i;
    }
    // Flipping the form flag alone, with every byte kept, must also be refused for both forms.
    MinisignSignature other_form = good;
    other_form.prehashed = !good.prehashed;
    EXPECT_FALSE(verify_minisign(k, other_form, bytes_of(package_)).ok());
  }
}

TEST_F(Minisign, ABrokenTrustedCommentIsRefused) {
  // The trusted comment "version 0.1.37" is given to the tool, and the decoded signature file is
  // then edited in place.
  std::string file = base64_decode(fixtures::minisign_sign(ours_, file_, false, "version 0.1.37"));
  std::size_t at = file.find("version 0.1.37");
  ASSERT_NE(at, std::string::npos);
  // Both texts are 14 characters, so only those characters change and the file keeps its layout
  // and still parses.
  file.replace(at, 14, "version 9.9.99");
  auto sig = read_minisign_signature(base64_encode(file));
  ASSERT_TRUE(sig.ok());
  EXPECT_EQ(verify_minisign(key(ours_), *sig, bytes_of(package_)).message(),
            "the update signature's trusted comment does not verify");
}

TEST_F(Minisign, MalformedKeysAndSignaturesAreErrors) {
  // Key texts are base64 of the whole key file; its first line ends at the first newline, and line
  // is where the base64 key line begins.
  std::string pub = base64_decode(ours_.public_key);
  std::size_t line = pub.find('\n') + 1;
  std::string raw_key = base64_decode(pub.substr(line));
  // The raw key's first two bytes are replaced by "Ex" with the length kept, so only the algorithm
  // id is unknown.
  std::string unknown_key = pub.substr(0, line) + base64_encode("Ex" + raw_key.substr(2)) + "\n";
  // The raw key cut to its first 41 bytes, behind the same first line, must be refused as not a
  // key.
  std::string short_key = pub.substr(0, line) + base64_encode(raw_key.substr(0, 41)) + "\n";
  struct Row {
    const char* name;
    std::string text;
    const char* error;
  };
  // A blank text counts as empty, and the key line without its first line is refused as not a key.
  const Row keys[] = {
      {"empty", "", "the update public key is empty"},
      {"blank", "  \n", "the update public key is empty"},
      {"not base64", "!!!!", "the update public key is not a minisign public key"},
      {"key line alone", base64_encode(pub.substr(line)), "the update public key is not a minisign public key"},
      {"short key", base64_encode(short_key), "the update public key is not a minisign public key"},
      {"unknown algorithm", base64_encode(unknown_key), "the update public key uses an unknown algorithm"},
  };
  for (const Row& row : keys) {
    SCOPED_TRACE(row.name);
    auto k = read_minisign_key(row.text);
    ASSERT_FALSE(k.ok());
    EXPECT_EQ(k.error().message, row.error);
  }

  std::string sig = base64_decode(fixtures::minisign_sign(ours_, file_, false));
  // l1 is the start of the second line and l2 its end; that line is the base64 signature line that
  // gets decoded.
  std::size_t l1 = sig.find('\n') + 1;
  std::size_t l2 = sig.find('\n', l1);
  std::string raw_sig = base64_decode(sig.substr(l1, l2 - l1));
  // The signature line's first two bytes become "EX" while the lines around it are kept, so only
  // the algorithm is unknown.
  std::string unknown_sig = sig.substr(0, l1) + base64_encode("EX" + raw_sig.substr(2)) + sig.substr(l2);
  // "no trusted comment" keeps the first two lines and the newline after the second; a public key
  // file given as a signature is refused as well.
  const Row sigs[] = {
      {"empty", "", "the update has no signature"},
      {"not base64", "%%%%", "the update's signature is not a minisign signature"},
      {"unknown algorithm", base64_encode(unknown_sig), "the update's signature uses an unknown algorithm"},
      {"no trusted comment", base64_encode(sig.substr(0, l2 + 1)),
       "the update's signature is not a minisign signature"},
      {"key file instead", ours_.public_key, "the update's signature is not a minisign signature"},
  };
  for (const Row& row : sigs) {
    SCOPED_TRACE(row.name);
    auto s = read_minisign_signature(row.text);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().message, row.error);
  }
  // No prefix of a good signature file is ever taken for a whole one.
  for (std::size_t cut = 0; cut + 1 < sig.size(); ++cut) {
    auto s = read_minisign_signature(base64_encode(sig.substr(0, cut)));
    if (s.ok()) {
      EXPECT_FALSE(verify_minisign(key(ours_), *s, bytes_of(package_)).ok()) << cut;
    }
  }
}

}  // namespace
}  // namespace tavro::updater
