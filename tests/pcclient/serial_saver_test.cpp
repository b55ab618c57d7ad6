// Saves through one SerialSaver: a save called later never loses to an
// earlier one that was slow to take its snapshot.

#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "client_fixture.h"
#include "pcclient/serial_saver.h"

namespace tavro::pcclient {
namespace {

using namespace std::chrono_literals;

TEST(SerialSaver, LaterSaveWinsOverASlowEarlierOne) {
  testing::ClientFixture f;
  const auto file = f.data() / "state.json";
  SerialSaver saver;
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> first_in;

  // The first save is slow between reading the state and writing it.
  std::thread first([&] {
    EXPECT_TRUE(saver.save(file, [&] {
      first_in.set_value();
      opened.wait();
      return std::string("old");
    }));
  });
  first_in.get_future().wait();
  // The state changes, and a second save of it is asked for.
  auto second = std::async(std::launch::async, [&] { return saver.save(file, [] { return std::string("new"); }); });
  // Were the second save to run beside the first, it would be done by now.
  EXPECT_EQ(second.wait_for(300ms), std::future_status::timeout);
  gate.set_value();
  first.join();
  EXPECT_TRUE(second.get());
  EXPECT_EQ(f.read("state.json"), "new");
}

TEST(SerialSaver, ModeAndFailure) {
  testing::ClientFixture f;
  SerialSaver saver;
  EXPECT_TRUE(saver.save(f.data() / "secret.json", [] { return std::string("{}"); }, 0600));
  EXPECT_EQ(testing::mode_of(f.data() / "secret.json"), 0600);
  EXPECT_FALSE(saver.save(f.data() / "missing" / "x.json", [] { return std::string("{}"); }));
}

}  // namespace
}  // namespace tavro::pcclient
