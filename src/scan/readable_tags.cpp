/*
 * Replaces control characters with blanks in a Known's tag texts and in a cue sheet's texts, and
 * trims only the Known's texts afterwards.
 */
#include "scan/readable_tags.h"

#include "text/blank_controls.h"
#include "text/words.h"

namespace tavro::scan {
namespace {

void make_readable(std::string& tag) {
  text::blank_controls(tag);
  const std::string_view trimmed = text::trim(tag);
  // Reassigns only when trimming removed something, so an already trimmed tag is left untouched.
  if (trimmed.size() != tag.size()) tag = std::string(trimmed);
}

}  // namespace

void make_tags_readable(records::Known& known) {
  for (std::string* tag : {&known.title, &known.album, &known.artist, &known.series, &known.spart}) {
    make_readable(*tag);
  }
  for (records::KnownChapter& chapter : known.chapters) make_readable(chapter.title);
}

void make_cue_readable(text::CueSheet& sheet) {
  text::blank_controls(sheet.file);
  for (text::CueChapter& chapter : sheet.chapters) text::blank_controls(chapter.title);
}

}  // namespace tavro::scan
