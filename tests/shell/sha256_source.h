#pragma once
// The content-security source expression of a script's bytes, computed with
// GLib's SHA-256 and base64 as an independent check of the embed tool's own.

#include <glib.h>

#include <string>
#include <string_view>

namespace tavro::shell_test {

inline std::string script_hash(std::string_view bytes) {
  guint8 digest[32];
  gsize size = sizeof digest;
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  g_checksum_get_digest(sum, digest, &size);
  g_checksum_free(sum);
  gchar* encoded = g_base64_encode(digest, size);
  std::string text = std::string("'sha256-") + encoded + "'";
  g_free(encoded);
  return text;
}

}  // namespace tavro::shell_test
