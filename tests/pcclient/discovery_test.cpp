// Discovery against fake PCs on loopback: reading answers, who is listed
// and in which order, oversized datagrams, the wave timing under a stepped
// clock, and where an automated run may probe.

#include <arpa/inet.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <thread>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcclient/discovery.h"
#include "pcclient/socket.h"

namespace tavro::pcclient {
namespace {

using fixtures::FakePc;
using testing::target_of;
using namespace std::chrono_literals;

// A config probing `pcs` only, with a clock that steps 100 ms per reading,
// so three waves and the whole collection take a few real milliseconds
// per pass.
ClientConfig probing(std::vector<const FakePc*> pcs) {
  ClientConfig c;
  for (const FakePc* pc : pcs) c.discovery_targets.push_back(target_of(*pc));
  c.timeouts.discovery_receive = 20ms;
  auto now = std::make_shared<std::chrono::steady_clock::time_point>();
  c.clocks.monotonic = [now] { return *now += 100ms; };
  return c;
}

TEST(Discovery, ReadingAnswers) {
  struct Row {
    std::string datagram;
    bool answer;
    std::uint16_t port;
    std::string name;
  };
  const Row rows[] = {
      {"TAVROKEL|47822|Office PC", true, 47822, "Office PC"},
      {"TAVROKEL", true, 47822, "PC"},
      {"TAVROKEL|", true, 47822, "PC"},
      {"TAVROKEL|5000", true, 5000, "PC"},
      {"TAVROKEL|5000|", true, 5000, ""},
      {"TAVROKEL|+5000|Den|2", true, 5000, "Den|2"},
      {"TAVROKEL|0|Den", true, 0, "Den"},
      {"TAVROKEL|005000|Den", true, 5000, "Den"},
      {"TAVROKEL|70000|Den", true, 47822, "Den"},
      {"TAVROKEL|-5000|Den", true, 47822, "Den"},
      {"TAVROKEL| 5000|Den", true, 47822, "Den"},
      {"TAVROKEL|+|Den", true, 47822, "Den"},
      {"TAVROKEL|47822|Den\n", true, 47822, "Den\n"},
      {"TAVROKEL|1|D\xff" "n", true, 1, "D\xef\xbf\xbdn"},
      {"tavrokel|5000|Den", false, 0, ""},
      {"TAVROKEL |5000|Den", false, 0, ""},
      {" TAVROKEL|5000|Den", false, 0, ""},
      {"TAVROKELX", false, 0, ""},
      {"TAVRO?", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.datagram);
    std::optional<PcFound> found = read_answer(row.datagram, "192.168.1.20");
    ASSERT_EQ(found.has_value(), row.answer);
    if (found) {
      EXPECT_EQ(*found, (PcFound{"192.168.1.20", row.port, row.name}));
    }
  }
  EXPECT_EQ(write_pc_found_list({{"192.168.1.20", 47822, "Office \"PC\""}, {"10.0.0.2", 1, "PC"}}),
            R"([{"ip":"192.168.1.20","port":47822,"name":"Office \"PC\""},{"ip":"10.0.0.2","port":1,"name":"PC"}])");
  EXPECT_EQ(write_pc_found_list({}), "[]");
}

TEST(Discovery, OneEntryPerSenderInOrderOfFirstAnswers) {
  FakePc first_probed({"127.0.0.2", "Den", "t"});
  FakePc second_probed({"127.0.0.3", "Office", "t"});
  // The first PC probed keeps quiet on the first wave, so the second one
  // answers first; both then answer the later waves.
  first_probed.answer_probes_with({first_probed.discovery_answer(), "junk", "TAVROKEL|9|Den again"}, 2);
  Result<std::vector<PcFound>> found = find_pcs(probing({&first_probed, &second_probed}));
  ASSERT_TRUE(found.ok()) << found.error().message;
  EXPECT_EQ(*found, (std::vector<PcFound>{{"127.0.0.3", second_probed.http_port(), "Office"},
                                          {"127.0.0.2", first_probed.http_port(), "Den"}}));
  EXPECT_EQ(first_probed.settled_probes(), 3u);
  EXPECT_EQ(second_probed.settled_probes(), 3u);
}

TEST(Discovery, OversizedDatagramsAreDropped) {
  FakePc pc;
  const std::string head = "TAVROKEL|5000|";
  struct Row {
    std::size_t size;
    bool listed;
  };
  for (const Row& row : {Row{kAnswerCap, true}, Row{kAnswerCap + 1, false}, Row{300, false}}) {
    SCOPED_TRACE(row.size);
    const std::string datagram = head + std::string(row.size - head.size(), 'n');
    pc.answer_probes_with({datagram});
    Result<std::vector<PcFound>> found = find_pcs(probing({&pc}));
    ASSERT_TRUE(found.ok());
    ASSERT_EQ(found->size(), row.listed ? 1u : 0u);
    if (row.listed) {
      EXPECT_EQ(found->front().name, datagram.substr(head.size()));
    }
  }
}

// Spoofed answers from many addresses list no more than kMaxPcsFound PCs,
// the first ones to answer.
TEST(Discovery, AnswersFromManyAddressesAreCapped) {
  // One socket takes the probe; 300 others, each on an address of its own
  // in 127.0.0.0/8, answer it.
  auto udp_on = [](const std::string& ip) {
    Socket s(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    EXPECT_EQ(::bind(s.fd(), reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << ip;
    return s;
  };
  Socket listener = udp_on("127.0.3.1");
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  ASSERT_EQ(::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&bound), &len), 0);
  std::vector<std::string> senders;
  for (int i = 0; i < 300; ++i) {
    senders.push_back("127." + std::to_string(4 + i / 250) + "." + std::to_string(i % 250 + 1) + ".1");
  }
  std::thread answerer([&] {
    char probe[64];
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    if (::recvfrom(listener.fd(), probe, sizeof probe, 0, reinterpret_cast<sockaddr*>(&from), &from_len) < 0) return;
    for (const std::string& ip : senders) {
      Socket s = udp_on(ip);
      const std::string answer = "TAVROKEL|5000|" + ip;
      ::sendto(s.fd(), answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&from), from_len);
    }
  });
  ClientConfig c;
  c.discovery_targets.push_back({"127.0.3.1", ntohs(bound.sin_port)});
  c.timeouts.discovery_receive = 20ms;
  c.timeouts.discovery_collect = 3s;
  Result<std::vector<PcFound>> found = find_pcs(c);
  answerer.join();
  ASSERT_TRUE(found.ok());
  ASSERT_EQ(found->size(), kMaxPcsFound);
  EXPECT_EQ(found->front().ip, senders.front());
  EXPECT_EQ(found->back().ip, senders[kMaxPcsFound - 1]);
}

TEST(Discovery, WavesFollowTheClock) {
  // Each row: the clock's readings in milliseconds (the first starts the
  // collection, then one per pass; the last repeats) and the waves sent.
  struct Row {
    std::vector<int> readings;
    std::size_t waves;
  };
  const Row rows[] = {
      {{0, 1800}, 0},
      {{0, 0, 1800}, 1},
      {{0, 0, 0, 0, 499, 1800}, 1},
      {{0, 0, 500, 1800}, 2},
      {{0, 0, 500, 999, 1800}, 2},
      {{0, 0, 500, 1000, 1799, 1800}, 3},
      {{0, 0, 500, 1000, 1500, 1700, 1800}, 3},
      // Late passes catch up, one wave each.
      {{0, 1200, 1300, 1400, 1800}, 3},
      {{0, 1799, 1800}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.readings));
    FakePc pc;
    pc.answer_probes_with({});
    ClientConfig c = probing({&pc});
    auto next = std::make_shared<std::size_t>(0);
    const std::chrono::steady_clock::time_point origin{std::chrono::hours(5)};
    c.clocks.monotonic = [next, origin, readings = row.readings] {
      const std::size_t i = std::min(*next, readings.size() - 1);
      ++*next;
      return origin + std::chrono::milliseconds(readings[i]);
    };
    ASSERT_TRUE(find_pcs(c).ok());
    EXPECT_EQ(*next, row.readings.size());  // one reading per pass, none after the last
    EXPECT_EQ(pc.settled_probes(), row.waves);
  }
}

TEST(Discovery, NoAnswerTakesTheWholeCollection) {
  FakePc quiet;
  quiet.answer_probes_with({});
  ClientConfig c;
  c.discovery_targets = {target_of(quiet)};
  c.timeouts.discovery_receive = 50ms;
  c.timeouts.discovery_collect = 300ms;
  const auto start = std::chrono::steady_clock::now();
  Result<std::vector<PcFound>> found = find_pcs(c);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(found->empty());
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(quiet.settled_probes(), 1u);  // 300 ms: the first wave only
}

TEST(Discovery, SubnetBroadcast) {
  EXPECT_EQ(subnet_broadcast("192.168.1.37"), "192.168.1.255");
  EXPECT_EQ(subnet_broadcast("10.4.7.9"), "10.4.7.255");
  EXPECT_EQ(subnet_broadcast("0.0.0.0"), "0.0.0.255");
}

TEST(Discovery, TargetsOfAnAutomatedRun) {
  struct Row {
    const char* text;
    std::vector<DiscoveryTarget> targets;
  };
  const Row rows[] = {
      {"127.0.0.2:47821", {{"127.0.0.2", 47821}}},
      {"127.0.0.2:1,127.0.0.3:+2", {{"127.0.0.2", 1}, {"127.0.0.3", 2}}},
      {"", {}},
      {"localhost:1,127.0.0.2,127.0.0.2:,:5,127.0.0.2:70000, 127.0.0.2:3,127.0.0.4:4", {{"127.0.0.4", 4}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(read_discovery_targets(row.text), row.targets);
  }

  ::setenv(kDiscoveryTargetsVariable, "127.0.0.2:9", 1);
  const ClientConfig automated = default_client_config("/nowhere", true);
  EXPECT_EQ(automated.discovery_targets, (std::vector<DiscoveryTarget>{{"127.0.0.2", 9}}));
  EXPECT_FALSE(automated.route_lookup);
  // Only the real program's own run probes the network.
  const ClientConfig real = default_client_config("/nowhere", false);
  EXPECT_EQ(real.discovery_targets, (std::vector<DiscoveryTarget>{{"255.255.255.255", kDiscoveryPort}}));
  EXPECT_TRUE(real.route_lookup);
  ::unsetenv(kDiscoveryTargetsVariable);
  EXPECT_TRUE(default_client_config("/nowhere", true).discovery_targets.empty());
  EXPECT_TRUE(ClientConfig{}.discovery_targets.empty());
  EXPECT_FALSE(ClientConfig{}.route_lookup);
}

}  // namespace
}  // namespace tavro::pcclient
