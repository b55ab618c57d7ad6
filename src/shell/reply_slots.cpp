/*
 * Keeps long replies in a vector ordered oldest first, each under a fresh random id. keep and take
 * both drop expired slots before anything else, so the age limit holds without a timer. keep
 * evicts from the front until one more fits; take hands the bytes back once and erases the slot.
 */
#include "shell/reply_slots.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/no_destructor.h"

namespace tavro::shell {
namespace {

// 128 random bits as hex: not guessable by another page or process.
std::optional<std::string> random_id() {
  std::uint8_t bits[16];
  std::size_t filled = 0;
  while (filled < sizeof bits) {
    // getrandom may return fewer bytes than asked; an interrupted call is retried, and any other
    // error gives up.
    ssize_t got = ::getrandom(bits + filled, sizeof bits - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (std::uint8_t b : bits) {
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

}  // namespace

std::optional<std::string> ReplySlots::keep(std::string&& bytes, Clock::time_point now) {
  drop_expired(now);
  std::optional<std::string> id = random_id();
  if (!id || limits_.count == 0) return std::nullopt;
  while (slots_.size() >= limits_.count) slots_.erase(slots_.begin());
  slots_.push_back(Slot{*id, std::move(bytes), now});
  return id;
}

std::optional<std::string> ReplySlots::take(std::string_view id, Clock::time_point now) {
  drop_expired(now);
  auto found = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& slot) { return slot.id == id; });
  if (found == slots_.end()) return std::nullopt;
  std::string bytes = std::move(found->bytes);
  slots_.erase(found);
  return bytes;
}

void ReplySlots::drop_expired(Clock::time_point now) {
  // Because of >=, a slot kept exactly 60 seconds ago is already dropped.
  std::erase_if(slots_, [&](const Slot& slot) { return now - slot.kept >= limits_.age; });
}

ReplySlots& long_replies() {
  static NoDestructor<ReplySlots> slots;
  return *slots;
}

}  // namespace tavro::shell
