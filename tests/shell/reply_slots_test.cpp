// Long replies kept for the page: each slot is served once under an id no one
// can guess, and slots never fetched go by age and by count.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "shell/reply_slots.h"

namespace tavro::shell {
namespace {

using namespace std::chrono_literals;

TEST(ReplySlots, ServedOnceUnderItsOwnId) {
  ReplySlots slots;
  std::string text = "[1,2,3]";
  auto id = slots.keep(std::move(text));
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos) << *id;

  EXPECT_FALSE(slots.take(id->substr(0, 31)).has_value()) << "a prefix is not the id";
  EXPECT_FALSE(slots.take(*id + "0").has_value()) << "nor is a longer text";
  EXPECT_FALSE(slots.take("").has_value());
  auto served = slots.take(*id);
  ASSERT_TRUE(served.has_value());
  EXPECT_EQ(*served, "[1,2,3]");
  EXPECT_FALSE(slots.take(*id).has_value()) << "a second fetch gets nothing";
  EXPECT_EQ(slots.size(), 0u);
}

TEST(ReplySlots, IdsDoNotRepeat) {
  ReplySlots slots({.count = 1000, .age = 60s});
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    std::string text = "x";
    ids.insert(*slots.keep(std::move(text)));
  }
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(ReplySlots, NeverFetchedSlotsGo) {
  const auto start = ReplySlots::Clock::time_point{} + 1000s;
  ReplySlots slots({.count = 2, .age = 60s});
  auto keep = [&](const char* text, ReplySlots::Clock::time_point at) {
    std::string bytes = text;
    return *slots.keep(std::move(bytes), at);
  };

  // By age: gone at the limit, whether pruned by a take or by the timer's call.
  std::string old = keep("old", start);
  EXPECT_TRUE(slots.take(keep("young", start + 30s), start + 59s).has_value());
  EXPECT_FALSE(slots.take(old, start + 60s).has_value());
  std::string idle = keep("idle", start + 100s);
  slots.drop_expired(start + 160s);
  EXPECT_EQ(slots.size(), 0u);
  EXPECT_FALSE(slots.take(idle, start + 100s).has_value());

  // By count: the oldest goes first.
  std::string first = keep("1", start + 200s);
  std::string second = keep("2", start + 201s);
  std::string third = keep("3", start + 202s);
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_FALSE(slots.take(first, start + 203s).has_value());
  EXPECT_EQ(slots.take(second, start + 203s), "2");
  EXPECT_EQ(slots.take(third, start + 203s), "3");
}

}  // namespace
}  // namespace tavro::shell
