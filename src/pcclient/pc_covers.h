// The cover cache of the PC's books, in <data folder>/pccovers: for a book
// with id I and N the 16 hex digits of fnv1a_64(I), either the picture
// N.jpg, N.png, N.gif or N.webp (its type from its first bytes), or the
// empty marker N.none when the PC said it has no cover (404). Both are
// final: a cached picture is served, and a marked id is never asked for
// again, until the file is deleted (nothing here deletes one).
//
// fetch_cover gives the cached picture's path, asking the joined PC once
// ("/child/bookcover?t=<token>&id=<I>", 15 s read time-out, straight to
// http_get: neither `online` nor `msg` changes, and no re-discovery) when
// there is neither picture nor marker. Every failure gives the empty text;
// an unreachable PC leaves no folder behind. A picture is read under
// kCoverAnswerCap and written to a temporary name, then renamed, so a
// half-written one is never served.
//
// Thread rules: any thread where blocking is allowed, several at once; two
// calls for one id may both ask the PC, and the later picture stays.
#pragma once

#include <string>
#include <string_view>

namespace tavro::pcclient {

class PcClient;

// The full path of the cached picture in its record form
// (base/path_form.h), as the page hands it to the file server; empty when
// there is none.
std::string fetch_cover(PcClient& client, std::string_view id);

}  // namespace tavro::pcclient
