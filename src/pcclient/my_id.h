// make_my_id: a new id for this device toward the PC: 16 bytes from the
// system's random source as 32 lower-case hexadecimal digits. Made once, at
// the first start that finds none, and kept in pc.json from then on.
// Safe from any thread.
#pragma once

#include <string>

namespace tavro::pcclient {

std::string make_my_id();

}  // namespace tavro::pcclient
