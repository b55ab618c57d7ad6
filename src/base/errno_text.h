// The two ways a system error (an errno value) reads in the program's texts:
// errno_text, the system's message alone ("Permission denied"), and
// io_error_text, the message followed by " (os error N)", as the PC
// client's texts read. The message is the system's, in its language.
// Pure functions; safe from any thread.
#pragma once

#include <string>

namespace tavro {

// The system's text for an errno value.
std::string errno_text(int err);

// "Connection refused (os error 111)" for ECONNREFUSED.
std::string io_error_text(int err);

}  // namespace tavro
