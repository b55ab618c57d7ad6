// The most the client reads of one answer of the PC. The PC is a peer on
// the network: without a bound, a broken or hostile one could make the
// client allocate until the program dies. Each cap is far above what a
// real answer of its kind holds; an answer over it is refused whole.
#pragma once

#include <cstddef>

#include "pcclient/client_files.h"

namespace tavro::pcclient {

inline constexpr std::size_t kJoinAnswerCap = std::size_t{1} << 20;
inline constexpr std::size_t kPlaceAnswerCap = std::size_t{1} << 20;
inline constexpr std::size_t kTvAnswerCap = std::size_t{1} << 20;
inline constexpr std::size_t kPlacesAnswerCap = std::size_t{16} << 20;
// A list that is taken is also stored, and read back at the next start.
inline constexpr std::size_t kBookListAnswerCap = kBookListFileCap;
// A list is also bounded in what it costs once read: each book's text is
// parsed alone, and the books are held in memory and stored (their stored
// form, under kBookListFileCap, is checked as they are taken).
inline constexpr std::size_t kMaxPcBooks = 100000;
inline constexpr std::size_t kPcBookTextCap = std::size_t{4} << 20;
inline constexpr std::size_t kCoverAnswerCap = std::size_t{16} << 20;

}  // namespace tavro::pcclient
