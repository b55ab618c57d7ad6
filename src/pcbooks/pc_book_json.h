// The JSON forms of PcBook and PcFile: one writer and two families of
// readers, from JSON text (pc-books.json, a download's book.json) and from
// an already parsed value (an element of the PC's book list reply).
//
// Writer: one compact object, the eleven members in declaration order, every
// member always written; floats in the shortest form that reads back bit for
// bit (3600.0, 1e+16), texts escaped as json::Writer escapes them.
//
// Readers: a record is an object of its fields by name (keys compared byte
// for byte, unknown keys skipped but still required to be well-formed) or an
// array of its field values in declaration order. Only `id` (for a PcFile
// `rel`) is required; an absent field keeps its default, a present null is
// refused like any other wrong kind. `dur` and `start` take any number;
// `bytes` and `size` an integer from 0 to 2^64-1; `cover` true or false.
// A repeated key refuses a record read from text; a parsed value holds each
// key once (the last one given), so the value readers never meet one.
// Chapters go through the library's chapter reader, as in library.json.
// A failure is one error text; nothing of a refused record is returned.
//
// Pure functions over the arguments; callers hold their own locks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "pcbooks/pc_book.h"

namespace tavro::pcbooks {

void write_pc_book(json::Writer& w, const PcBook& book);
// "[", the records separated by ",", "]"; no white space anywhere.
std::string write_pc_books(const std::vector<PcBook>& books);

// One record at the reader's position.
bool read_pc_book(json::Reader& r, PcBook& out);
// The value of a `files` member: an array of PcFile records.
bool read_pc_files(json::Reader& r, std::vector<PcFile>& out);

// A whole text holding one record and nothing after it but white space.
Result<PcBook> parse_pc_book_text(std::string_view text);
// A whole text holding one array of records and nothing after it but white
// space; the first record that fails refuses the whole list.
Result<std::vector<PcBook>> parse_pc_book_list(std::string_view text);

Result<PcBook> pc_book_from_value(const json::Value& value);
Result<std::vector<PcFile>> pc_files_from_value(const json::Value& value);
Result<std::vector<records::Chapter>> chapters_from_value(const json::Value& value);

}  // namespace tavro::pcbooks
