// Minisign signatures, checked with libsodium.
//
// Formats (all texts are base64 of a minisign file, as the update settings
// and the update manifest carry them):
// - public key: "untrusted comment: ..." and one base64 line of 42 bytes:
//   the algorithm "Ed", an 8-byte key id and the 32-byte Ed25519 key;
// - signature: "untrusted comment: ...", one base64 line of 74 bytes (the
//   algorithm, the signer's key id and a 64-byte Ed25519 signature),
//   "trusted comment: <text>" and one base64 line of 64 bytes, the global
//   signature over the 64 signature bytes followed by <text>.
// The algorithm "ED" signs the BLAKE2b-512 hash of the file, the legacy "Ed"
// the file's bytes.
//
// There is no way to skip the check: an empty or malformed key or signature,
// an unknown algorithm, another key's id, a file signature or a global
// signature that does not verify is each a failure with its own text.
//
// Plain values and pure functions; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tavro::updater {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

tavro::Result<MinisignKey> read_minisign_key(std::string_view base64_file);
tavro::Result<MinisignSignature> read_minisign_signature(std::string_view base64_file);

// Ok only when `data` is what the key's owner signed.
tavro::Status verify_minisign(const MinisignKey& key, const MinisignSignature& signature,
                              std::span<const std::uint8_t> data);

// The key id as minisign prints it: 16 upper-case hexadecimal digits.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace tavro::updater
