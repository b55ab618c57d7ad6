#pragma once
// Long replies kept for the page to fetch: a reply too long to cross the
// script bridge quickly is kept here under a random id, the page gets the id,
// and its bridge script fetches the text from the app scheme. A slot is
// served once; slots never fetched go when they are too old or when newer
// ones push them out, so a page that reloads mid-call leaves nothing behind
// for long.
// Thread rules: `ReplySlots` is a plain value, one thread at a time;
// `long_replies()` is the shell's own, main thread only.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::shell {

// The app-scheme path a slot is fetched from is this prefix and the id.
inline constexpr std::string_view kReplySlotPath = "/.reply/";

class ReplySlots {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::size_t count = 4;                  // slots held at once; the oldest goes first
    std::chrono::seconds age{60};           // a slot never fetched by then is dropped
  };

  ReplySlots() = default;
  explicit ReplySlots(Limits limits) : limits_(limits) {}

  const Limits& limits() const { return limits_; }

  // Keeps `bytes` and gives its id: 32 hex digits from the system's random
  // source. Nothing when no random id could be made, and then `bytes` is
  // left as it was (the caller sends the reply the short way).
  std::optional<std::string> keep(std::string&& bytes, Clock::time_point now = Clock::now());

  // The bytes under `id`, which are dropped: a second take gets nothing, as
  // does an id never given or already expired.
  std::optional<std::string> take(std::string_view id, Clock::time_point now = Clock::now());

  void drop_expired(Clock::time_point now = Clock::now());

  std::size_t size() const { return slots_.size(); }

 private:
  struct Slot {
    std::string id;
    std::string bytes;
    Clock::time_point kept;
  };

  Limits limits_;
  std::vector<Slot> slots_;  // oldest first
};

// The slots of the bridge and the app scheme.
ReplySlots& long_replies();

}  // namespace tavro::shell
