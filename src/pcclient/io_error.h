// The texts of failed input and output that reach the person: a system
// error reads as the system's own message followed by " (os error N)", and
// the failures that carry no system code have fixed descriptions.
// Pure functions; safe from any thread.
#pragma once

#include <string>

namespace tavro::pcclient {

// A connection that did not come about within its time-out.
inline constexpr char kConnectTimedOut[] = "connection timed out";
// A status or header line of the PC that is not UTF-8.
inline constexpr char kNotUtf8[] = "stream did not contain valid UTF-8";

// "Connection refused (os error 111)" for ECONNREFUSED; the message is the
// system's, in its language.
std::string io_error_text(int err);

}  // namespace tavro::pcclient
