/*
 * Turns the server's manifest text into an update offer for one platform. read_manifest parses the
 * JSON and compares the manifest's version with the running one. Only for a newer version does it
 * look for the package's url and signature, either under "platforms" or at the top level.
 * optional_text and required_text each read one member and word their own errors, so a failure
 * names the member and where it was sought.
 */
#include "updater/manifest.h"

#include "json/reader.h"

namespace tavro::updater {
namespace {

// A member that must be text when present; absent and null give "".
tavro::Result<std::string> optional_text(const json::Value& object, std::string_view key) {
  const json::Value* member = object.find(key);
  // A member that is present but null counts as left out, so "notes": null gives "" just as a
  // missing key does.
  if (!member || member->is_null()) return std::string();
  if (const std::string* text = member->as_string()) return *text;
  return tavro::Error{"the update manifest's \"" + std::string(key) + "\" is not text"};
}

tavro::Result<std::string> required_text(const json::Value& object, std::string_view key, std::string_view where) {
  const json::Value* member = object.find(key);
  const std::string* text = member ? member->as_string() : nullptr;
  // A missing member, a member that is not text and an empty text are all refused alike, with the
  // same "has no" wording.
  if (!text || text->empty()) {
    return tavro::Error{"the update manifest has no \"" + std::string(key) + "\" " + std::string(where)};
  }
  return *text;
}

}  // namespace

std::string_view platform_key() {
#if defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

tavro::Result<std::optional<UpdateOffer>> read_manifest(std::string_view text, const Semver& running,
                                                        std::string_view platform) {
  auto parsed = json::parse_value(text);
  if (!parsed) return tavro::Error{"the update manifest is not valid JSON: " + parsed.error().message};
  const json::Value& manifest = *parsed;
  if (!manifest.as_object()) return tavro::Error{"the update manifest is not a JSON object"};

  const json::Value* version_member = manifest.find("version");
  const std::string* version_text = version_member ? version_member->as_string() : nullptr;
  if (!version_text) return tavro::Error{"the update manifest has no version"};
  auto offered = parse_semver(*version_text);
  if (!offered) return tavro::Error{"the update manifest's version " + offered.error().message};
  // Equal precedence counts as nothing to offer, so a manifest that repeats the running version,
  // or differs from it only in build metadata, gives no update.
  if (compare_precedence(*offered, running) <= 0) return std::optional<UpdateOffer>();

  auto notes = optional_text(manifest, "notes");
  if (!notes) return notes.error();

  const json::Value* source = &manifest;
  std::string where = "at its top level";
  // A null "platforms" falls back to the top-level url and signature, the same as when the key is
  // absent.
  if (const json::Value* platforms = manifest.find("platforms"); platforms && !platforms->is_null()) {
    if (!platforms->as_object()) return tavro::Error{"the update manifest's \"platforms\" is not an object"};
    source = platforms->find(platform);
    if (!source || !source->as_object()) {
      return tavro::Error{"the update manifest offers nothing for " + std::string(platform)};
    }
    where = "for " + std::string(platform);
  }
  // `where` completes the error text, for example: the update manifest has no "url" for
  // linux-x86_64.
  auto url = required_text(*source, "url", where);
  if (!url) return url.error();
  auto signature = required_text(*source, "signature", where);
  if (!signature) return signature.error();
  return std::optional<UpdateOffer>(
      UpdateOffer{*version_text, std::move(*notes), std::move(*url), std::move(*signature)});
}

}  // namespace tavro::updater
