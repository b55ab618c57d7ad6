/*
 * Finds embedded files by key with a binary search over the sorted table and inflates their Brotli
 * streams into strings.
 */
#include "shell/asset_set.h"

#include <brotli/decode.h>

#include <algorithm>

namespace tavro::shell {

const Asset* find_asset(const AssetSet& set, std::string_view key) {
  // lower_bound relies on the table being sorted in byte order and yields the first entry not
  // below the key, so equality is checked after.
  auto it = std::lower_bound(set.table.begin(), set.table.end(), key,
                             [](const Asset& a, std::string_view k) { return a.key < k; });
  if (it == set.table.end() || it->key != key) return nullptr;
  return &*it;
}

std::optional<std::string> decompress_brotli(std::span<const std::uint8_t> stream) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  const std::uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[16384];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
  }
  BrotliDecoderDestroyInstance(state);
  // A stream cut short stops the loop without success, and bytes left over after a finished stream
  // are refused too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

}  // namespace tavro::shell
