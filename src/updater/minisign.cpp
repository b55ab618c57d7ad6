/*
 * Reads minisign public keys and signatures from base64 text and checks a package against them
 * with libsodium. Both readers first decode the outer base64 into lines with decode_lines. They
 * then decode the second line's base64 into a fixed-size record and split it at fixed offsets into
 * algorithm, key id and key or signature bytes. verify_minisign requires the two key ids to match,
 * then checks the package signature (over the BLAKE2b-512 hash when prehashed), then the global
 * signature over the signature bytes and the trusted comment.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tavro::updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// libsodium is ready once this returns; sodium_init may be called from any
// thread and more than once.
bool sodium_ready() {
  // The result is computed once per process in a thread-safe local static; sodium_init returns 1
  // when libsodium is already initialised, and the ">= 0" test takes that as ready too.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool decode_base64(std::string_view text, std::vector<std::uint8_t>& out) {
  // Each four base64 characters give at most three bytes, and the extra three leave room for a
  // trailing partial group; for 8 characters the buffer holds 9 bytes.
  out.assign(text.size() / 4 * 3 + 3, 0);
  std::size_t length = 0;
  const char* end = nullptr;
  int failed = sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &length, &end,
                                 sodium_base64_VARIANT_ORIGINAL);
  // Whitespace inside the text is skipped, but any other character stops decoding short of the
  // text's end, and then the whole input is refused rather than read in part.
  if (failed != 0 || end != text.data() + text.size()) return false;
  out.resize(length);
  return true;
}

// The lines of a decoded minisign file, each without its line end.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Dropping a trailing carriage return makes files with CRLF line ends read the same as LF
    // ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// The lines of a base64-encoded minisign file, viewing into `text`, which
// keeps the decoded bytes; false when the file is not base64.
bool decode_lines(std::string_view base64_file, std::string& text, std::vector<std::string_view>& lines) {
  std::vector<std::uint8_t> file;
  if (!decode_base64(base64_file, file)) return false;
  // The decoded bytes are copied into the caller's string because the returned lines are views
  // into it, so that string must outlive them.
  text.assign(reinterpret_cast<const char*>(file.data()), file.size());
  lines = lines_of(text);
  return true;
}

}  // namespace

std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  // minisign stores the id little-endian and prints it as one number.
  std::string out;
  // Walks from the last byte to the first: the bytes 01 00 00 00 00 00 00 02 print as
  // "0200000000000001".
  for (std::size_t i = key_id.size(); i-- > 0;) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", key_id[i]);
    out += digits;
  }
  return out;
}

tavro::Result<MinisignKey> read_minisign_key(std::string_view base64_file) {
  const tavro::Error malformed{"the update public key is not a minisign public key"};
  if (blank(base64_file)) return tavro::Error{"the update public key is empty"};
  std::string text;
  std::vector<std::string_view> lines;
  if (!decode_lines(base64_file, text, lines)) return malformed;
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return malformed;
  std::vector<std::uint8_t> raw;
  // 42 bytes: two for the algorithm, eight for the key id and thirty-two for the key.
  if (!decode_base64(lines[1], raw) || raw.size() != 42) return malformed;
  if (raw[0] != 'E' || raw[1] != 'd') return tavro::Error{"the update public key uses an unknown algorithm"};
  MinisignKey key;
  std::copy_n(raw.begin() + 2, 8, key.key_id.begin());
  std::copy_n(raw.begin() + 10, 32, key.public_key.begin());
  return key;
}

tavro::Result<MinisignSignature> read_minisign_signature(std::string_view base64_file) {
  const tavro::Error malformed{"the update's signature is not a minisign signature"};
  if (blank(base64_file)) return tavro::Error{"the update has no signature"};
  std::string text;
  std::vector<std::string_view> lines;
  if (!decode_lines(base64_file, text, lines)) return malformed;
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) return malformed;
  std::vector<std::uint8_t> raw;
  // 74 bytes: two algorithm bytes, eight key id bytes and the 64-byte signature. The signature's
  // own algorithm decides prehashing, while the key must say "Ed".
  if (!decode_base64(lines[1], raw) || raw.size() != 74) return malformed;
  MinisignSignature sig;
  if (raw[0] == 'E' && raw[1] == 'D') {
    sig.prehashed = true;
  } else if (!(raw[0] == 'E' && raw[1] == 'd')) {
    return tavro::Error{"the update's signature uses an unknown algorithm"};
  }
  std::copy_n(raw.begin() + 2, 8, sig.key_id.begin());
  std::copy_n(raw.begin() + 10, 64, sig.signature.begin());
  // Everything after the prefix is kept, spaces included, because the global signature covers
  // these bytes exactly.
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  std::vector<std::uint8_t> global;
  if (!decode_base64(lines[3], global) || global.size() != 64) return malformed;
  std::copy(global.begin(), global.end(), sig.global_signature.begin());
  return sig;
}

tavro::Status verify_minisign(const MinisignKey& key, const MinisignSignature& sig,
                              std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return tavro::Status::Fail("the signature check could not start");
  // The ids are compared before any cryptography, so a package signed with another key gets a text
  // that names both ids.
  if (sig.key_id != key.key_id) {
    return tavro::Status::Fail("the update was signed with another key (key id " + key_id_text(sig.key_id) +
                               ", expected " + key_id_text(key.key_id) + ")");
  }
  std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash;
  const std::uint8_t* message = data.data();
  std::size_t message_size = data.size();
  if (sig.prehashed) {
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    message = hash.data();
    message_size = hash.size();
  }
  if (crypto_sign_verify_detached(sig.signature.data(), message, message_size, key.public_key.data()) != 0) {
    return tavro::Status::Fail("the update's signature does not match the package");
  }
  // The trusted comment is only trustworthy once this second signature holds.
  std::vector<std::uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
  // The global signature's message is the 64 signature bytes followed directly by the trusted
  // comment, with no separator.
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.public_key.data()) != 0) {
    return tavro::Status::Fail("the update signature's trusted comment does not verify");
  }
  return tavro::Status::Ok();
}

}  // namespace tavro::updater
