// url_encode: one query value percent-encoded byte by byte. ASCII letters,
// digits and "-._~" stay; every other byte, the space included, becomes '%'
// and two upper-case hexadecimal digits ("Kitchen PC/2" gives
// "Kitchen%20PC%2F2"). Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace tavro::pcclient {

std::string url_encode(std::string_view text);

}  // namespace tavro::pcclient
