// The rate gate the client's re-discovery, place pushes and list refresh
// share: where the gap ends, keys apart, and a claim that is always let
// through.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/lock_order.h"
#include "pcclient/rate_gate.h"

namespace tavro::pcclient {
namespace {

using namespace std::chrono_literals;
using Edge = RateGate::Edge;

TEST(RateGate, OneClaimPerKeyInEachGap) {
  struct Row {
    const char* name;
    Edge edge;
    std::vector<int> claims_ms;  // each claim's time after the start
    std::vector<bool> let_through;
  };
  const Row rows[] = {
      {"open at the gap", Edge::kOpenAtGap, {0, 999, 1000, 1500, 2000}, {true, false, true, false, true}},
      {"open past the gap", Edge::kOpenPastGap, {0, 1000, 1001, 2001, 2002}, {true, false, true, false, true}},
  };
  const RateGate::Clock::time_point start{};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RateGate gate(base::kRediscoveryRank, "test gate", 1000ms, row.edge);
    for (std::size_t i = 0; i < row.claims_ms.size(); ++i) {
      EXPECT_EQ(gate.claim(start + std::chrono::milliseconds(row.claims_ms[i])), row.let_through[i]) << i;
    }
  }
  RateGate gate(base::kRediscoveryRank, "test gate", 1000ms, Edge::kOpenAtGap);
  EXPECT_TRUE(gate.claim(start, "a"));
  EXPECT_TRUE(gate.claim(start, "b")) << "each key has its own gap";
  EXPECT_FALSE(gate.claim(start + 10ms, "a"));
  EXPECT_TRUE(gate.claim(start + 20ms, "a", [] { return true; })) << "always let through";
  EXPECT_FALSE(gate.claim(start + 1010ms, "a")) << "the forced claim was noted";
  EXPECT_TRUE(gate.claim(start + 1020ms, "a"));
}

}  // namespace
}  // namespace tavro::pcclient
