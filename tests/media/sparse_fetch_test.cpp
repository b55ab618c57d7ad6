#include "media/sparse_fetch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "fixtures/bytes.h"
#include "fixtures/temp_folder.h"
#include "media/scratch_image.h"

namespace tavro::media {
namespace {

TEST(SparseFetch, LoadsWhatIsAskedWithReadAheadUpToLoadedParts) {
  fixtures::TempFolder folder;
  fixtures::Bytes content(120);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = std::byte(i + 1);  // never 0
  const auto file = InputFile::open_regular(folder.write("f.bin", content));
  ASSERT_TRUE(file);
  // The image starts 20 bytes into the file: 100 bytes.
  ScratchImage image(100);
  SparseFetch fetch(*file, 20, image.bytes(), 10);
  struct Step {
    const char* name;
    std::uint64_t from, to;
    std::vector<std::pair<std::size_t, std::size_t>> loaded;  // expected after the step
  } steps[] = {
      {"first read goes ahead", 0, 4, {{0, 10}}},
      {"inside loaded: nothing new", 2, 9, {{0, 10}}},
      {"separate range", 50, 52, {{0, 10}, {50, 60}}},
      {"gap filled, stopping at what is loaded", 5, 55, {{0, 60}}},
      {"clamped to the image", 95, 500, {{0, 60}, {95, 100}}},
      {"empty range", 70, 70, {{0, 60}, {95, 100}}},
      {"wanted beyond the read-ahead", 61, 80, {{0, 60}, {61, 80}, {95, 100}}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(fetch.need(step.from, step.to));
    for (std::size_t i = 0; i < 100; ++i) {
      bool want_loaded = false;
      for (const auto& [a, b] : step.loaded) want_loaded = want_loaded || (i >= a && i < b);
      ASSERT_EQ(image.bytes()[i], want_loaded ? content[20 + i] : std::byte{0}) << "offset " << i;
    }
  }
}

TEST(SparseFetch, FailedReadIsReported) {
  fixtures::TempFolder folder;
  const auto file = InputFile::open_regular(folder.write("f.bin", fixtures::zeros(10)));
  ASSERT_TRUE(file);
  ScratchImage image(100);  // larger than the file: reads past its end fail
  SparseFetch fetch(*file, 0, image.bytes(), 4);
  EXPECT_TRUE(fetch.need(0, 2));
  EXPECT_FALSE(fetch.need(20, 30));
  EXPECT_FALSE(fetch.ok());
}

}  // namespace
}  // namespace tavro::media

namespace tavro::media {
namespace {

// Small images come from the heap, large ones from the thread's mapping,
// which is lent again after the written ranges are cleared: every image
// starts zero, whatever the one before it held.
TEST(ScratchImage, ImagesStartZeroAlsoWhenTheMappingIsLentAgain) {
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{64 * 1024}, std::size_t{3 << 20}}) {
    SCOPED_TRACE(size);
    for (int round = 0; round < 3; ++round) {
      ScratchImage image(size);
      ASSERT_TRUE(image.valid());
      ASSERT_EQ(image.bytes().size(), size);
      for (std::size_t i = 0; i < size; i += 4093) ASSERT_EQ(image.bytes()[i], std::byte{0}) << "round " << round;
      if (size == 0) continue;
      // Round 0 reports its writes and is cleared; round 1 does not and is released.
      std::fill(image.bytes().begin(), image.bytes().end(), std::byte{7});
      if (round == 0) image.set_written({{0, size}});
      ScratchImage moved(std::move(image));
      EXPECT_EQ(moved.bytes()[size - 1], std::byte{7});
    }
  }
}

}  // namespace
}  // namespace tavro::media

#include "media/scratch_image.h"

namespace tavro::media {
namespace {

bool all_zero(std::span<const std::byte> bytes) {
  for (std::byte b : bytes) {
    if (b != std::byte{0}) return false;
  }
  return true;
}

// Every image handed out must read as zeros wherever it was not written,
// however the images before it were used and given back.
TEST(ScratchImage, EveryImageStartsZero) {
  struct Row {
    const char* name;
    std::size_t size;
    bool report_written;
  } rows[] = {
      {"heap image", 1000, true},
      {"lent image, written ranges reported", 2 << 20, true},
      {"same size again", 2 << 20, true},
      {"lent image, written ranges not reported", 2 << 20, false},
      {"larger than the mapping so far", 5 << 20, true},
      {"smaller again", 300'000, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchImage image(row.size);
    ASSERT_TRUE(image.valid());
    ASSERT_EQ(image.bytes().size(), row.size);
    ASSERT_TRUE(all_zero(image.bytes()));
    const ByteRanges written = {{0, 10}, {row.size / 2, row.size / 2 + 5000}, {row.size - 3, row.size}};
    for (const auto& [from, to] : written) {
      for (std::uint64_t i = from; i < to && i < row.size; ++i) image.bytes()[i] = std::byte{0xAB};
    }
    if (row.report_written) image.set_written(written);
  }
}

TEST(ScratchImage, TwoImagesAtOnceAreSeparate) {
  ScratchImage first(1 << 20);
  ScratchImage second(1 << 20);
  ASSERT_TRUE(first.valid() && second.valid());
  EXPECT_NE(first.bytes().data(), second.bytes().data());
  first.bytes()[5] = std::byte{1};
  EXPECT_EQ(second.bytes()[5], std::byte{0});
  first.set_written({{5, 6}});
  ScratchImage moved(std::move(second));
  EXPECT_TRUE(all_zero(moved.bytes()));
}

}  // namespace
}  // namespace tavro::media
