// The record form of a file-system name: how a path or name, which on this
// system is any string of bytes, is carried in the JSON records (library,
// known files, progress keys, settings) and in every command's arguments and
// answers, which must all be valid UTF-8.
//
// The form. A name that is valid UTF-8 and holds no U+FFFD is its own form,
// byte for byte, so every record written before keeps its meaning. Any other
// name is written character by character: each well-formed character other
// than U+FFFD stays as it is, and each byte that is not part of one (a
// Latin-1 or Windows-1252 letter, a lone continuation byte, an overlong form,
// an encoded surrogate, a cut-off sequence), as well as each of the three
// bytes of a U+FFFD, becomes U+FFFD followed by the byte as two upper-case
// hexadecimal digits: Latin-1 "Caf\xE9" is "Caf\uFFFDE9".
//
// Why it is reversible. The form is a run of pieces, each either a character
// other than U+FFFD or U+FFFD with two digits. Reading it back takes U+FFFD
// with two upper-case digits as one byte and copies everything else, so it
// meets the pieces exactly as they were written: a copied character never
// begins with the bytes of U+FFFD (UTF-8 sequences are prefix-free, and
// 0xEF is never a continuation byte), and every U+FFFD the form holds comes
// with its own two digits. So path_bytes(path_form(b)) == b for every b.
//
// Why no two names share a form. A function with an inverse is one-to-one.
// In particular a valid UTF-8 name that merely looks like the form, such as
// "Caf\uFFFDE9" on disk, is not its own form: its U+FFFD is escaped too
// ("Caf\uFFFDEF\uFFFDBF\uFFFDBDE9"), so it cannot meet Latin-1 "Caf\xE9".
// Only names that really hold U+FFFD change form. Such names are rare, and
// a U+FFFD in an older record was nearly always one the program had put in
// place of a byte it could not read, so that path named no file anyway.
//
// '/' is ASCII and so always stands for itself: the form of "a/b" is the
// form of "a", '/', the form of "b", and a path lies under a folder exactly
// when its form lies under the folder's form.
//
// The form is for finding files again, not for reading: the texts a person
// reads come from text/readable_name.h.
//
// Pure functions; safe from any thread.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro {

// The record form of a name or path given as its bytes. Always valid UTF-8.
std::string path_form(std::string_view bytes);
// A template, so that a std::string or a literal takes the overload above
// instead of being ambiguous.
template <class P>
  requires std::same_as<P, std::filesystem::path>
std::string path_form(const P& path) {
  return path_form(std::string_view(path.native()));
}

// The bytes a record form stands for. Text that no path_form call could have
// made is taken as it is: a U+FFFD without two upper-case digits, bytes that
// are not UTF-8, and escapes that path_form never writes. Only the escape
// of a byte that is not UTF-8 where it stands, and of each byte of a real
// U+FFFD, is decoded, so "\uFFFD00" never becomes a NUL, "\uFFFD2F" never
// '/', and no name has a second form ("\uFFFDC3\uFFFDA9" is not "é").
// In short: path_bytes is the inverse of path_form on the texts path_form
// writes and the identity on every other text.
std::string path_bytes(std::string_view form);

// The system path a record form stands for.
std::filesystem::path native_path(std::string_view form);

// The one form a folder's path is kept in: the record form of the bytes
// `text` stands for, with no doubled '/' and no '/' at the end. Two
// spellings of one path ("/a//b/", or a name with a real U+FFFD given as
// itself and as its escapes) give the same text.
std::string folder_form(std::string_view text);

}  // namespace tavro
