#pragma once
// The storage places the page's folder browser starts from: always the phone's
// internal storage entry, then one entry per card folder found under the
// storage root (on this system normally absent, so the list stays at one).
// Reads the file system; safe from any thread.

#include <filesystem>
#include <string>

namespace tavro::app {

inline constexpr char kStorageRoot[] = "/storage";

// The reply: a JSON array of {"path","name"} objects.
std::string storage_places_json(const std::filesystem::path& storage_root);

}  // namespace tavro::app
