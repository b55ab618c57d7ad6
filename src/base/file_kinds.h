// The kinds of files the program tells apart by extension, in one table:
// which files the library takes as audio, which of those a tag reader opens,
// which are folder pictures and cue sheets, the media type the file server
// answers with, and the picture types that extracted covers are saved as.
// Every place that sorts files by name asks this table, so they agree.
//
// Plain constant data; safe from any thread.
#pragma once

#include <string_view>

namespace tavro {

enum class FileRole {
  kNone,      // not taken from a book folder
  kAudio,     // a book's audio file
  kPicture,   // a folder picture that may be the cover
  kCueSheet,  // chapter marks for an audio file
};

enum class TagReader { kNone, kMp4, kMp3 };

struct FileKind {
  std::string_view ext;         // ASCII lower case, without the point
  FileRole role;
  TagReader tags;               // the reader of its tags, durations and chapters
  std::string_view media_type;  // what the file server serves it as; empty: never served
  bool cover_cache;             // extracted covers of this type are saved under this extension
};

// Cover-cache rows are in the order the cache is searched.
inline constexpr FileKind kFileKinds[] = {
    {"mp3", FileRole::kAudio, TagReader::kMp3, "audio/mpeg", false},
    {"m4a", FileRole::kAudio, TagReader::kMp4, "audio/mp4", false},
    {"m4b", FileRole::kAudio, TagReader::kMp4, "audio/mp4", false},
    // Read by the box reader and served, but never taken into a book.
    {"mp4", FileRole::kNone, TagReader::kMp4, "audio/mp4", false},
    // A raw ADTS stream simply has no boxes.
    {"aac", FileRole::kAudio, TagReader::kMp4, "audio/aac", false},
    {"ogg", FileRole::kAudio, TagReader::kNone, "audio/ogg", false},
    {"oga", FileRole::kAudio, TagReader::kNone, "audio/ogg", false},
    {"opus", FileRole::kAudio, TagReader::kNone, "audio/ogg", false},
    {"wav", FileRole::kAudio, TagReader::kNone, "audio/wav", false},
    {"wma", FileRole::kAudio, TagReader::kNone, "audio/x-ms-wma", false},
    {"mka", FileRole::kAudio, TagReader::kNone, "audio/x-matroska", false},
    {"flac", FileRole::kAudio, TagReader::kNone, "audio/flac", false},
    {"jpg", FileRole::kPicture, TagReader::kNone, "image/jpeg", true},
    {"jpeg", FileRole::kPicture, TagReader::kNone, "image/jpeg", false},
    {"png", FileRole::kPicture, TagReader::kNone, "image/png", true},
    // Served and cached, but never taken from a folder.
    {"gif", FileRole::kNone, TagReader::kNone, "image/gif", true},
    {"webp", FileRole::kPicture, TagReader::kNone, "image/webp", true},
    {"cue", FileRole::kCueSheet, TagReader::kNone, "", false},
};

// The row of an extension already in ASCII lower case; nullptr for any other.
constexpr const FileKind* file_kind(std::string_view lower_ext) {
  for (const FileKind& kind : kFileKinds) {
    if (kind.ext == lower_ext) return &kind;
  }
  return nullptr;
}

constexpr FileRole file_role(std::string_view lower_ext) {
  const FileKind* kind = file_kind(lower_ext);
  return kind == nullptr ? FileRole::kNone : kind->role;
}

}  // namespace tavro
