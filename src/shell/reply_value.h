#pragma once
// The engine value that carries one reply's JSON text to the page, whose
// bridge script parses it. The text goes as a string: a value built here
// would be copied into the page object by object, and the engine carries no
// other kind of buffer across. It is made pure ASCII first (ascii_json.h) and
// handed over as bytes, so the engine keeps it at one byte per character.
// Thread rules: the thread that owns `context` (the main thread).

#include <jsc/jsc.h>

#include <string>

namespace tavro::shell {

// A new reference; the caller unrefs it.
JSCValue* reply_value(JSCContext* context, std::string json);

}  // namespace tavro::shell
