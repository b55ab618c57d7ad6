#pragma once
// The engine value that carries one reply's JSON text to the page, whose
// bridge script parses it. The text goes as a string: a value built here
// would be copied into the page object by object, and the engine carries no
// other kind of buffer across. It is made pure ASCII first (ascii_json.h) and
// handed over as bytes, so the engine keeps it at one byte per character.
// A long reply does not cross as a string at all: making an engine string of
// megabytes and carrying it to the page costs several times the page's parse
// of it. It is kept in a slot (reply_slots.h) and the value is a marker,
// {replySlot: "<id>"}, from which the bridge script fetches the text over the
// app scheme.
// Thread rules: the thread that owns `context` (the main thread).

#include <jsc/jsc.h>

#include <cstddef>
#include <string>

#include "shell/reply_slots.h"

namespace tavro::shell {

// Replies longer than this (as ASCII text) are kept in a slot.
inline constexpr std::size_t kLongReplyBytes = 256 * 1024;

// The name of the marker's one member; the bridge script reads it.
inline constexpr char kReplySlotMember[] = "replySlot";

// A new reference; the caller unrefs it. Always the text as a string.
JSCValue* reply_value(JSCContext* context, std::string json);

// As above for a short reply; a long one is kept in `slots` and the value is
// its marker (the text when no slot could be made).
JSCValue* reply_value(JSCContext* context, std::string json, ReplySlots& slots);

}  // namespace tavro::shell
