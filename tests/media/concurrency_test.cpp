// The probe keeps no shared state: several threads probing the same files
// at once get what one thread gets. Large moov boxes exercise the per-thread
// image mapping.
#include <gtest/gtest.h>

#include <thread>

#include "fixtures/id3_builder.h"
#include "fixtures/mp4_builder.h"
#include "fixtures/mpeg_builder.h"
#include "fixtures/temp_folder.h"
#include "media/probe.h"

namespace tavro::media {
namespace {

using namespace fixtures;

TEST(ProbeConcurrency, ThreadsGetWhatOneThreadGets) {
  fixtures::TempFolder folder;
  std::vector<std::filesystem::path> files;
  for (int k = 0; k < 6; ++k) {
    Mp4File layout;
    layout.chapter_titles = {"A" + std::to_string(k), "B", "C"};
    layout.chapter_deltas = {1000, 2000, 3000};
    layout.moov_first = k % 2 == 0;
    layout.ilst_children = cat({item_c("nam", 1, str("Book " + std::to_string(k))), item("covr", 13, hex("FF D8 FF"))});
    Bytes bytes = build_mp4(layout);
    files.push_back(folder.write("m" + std::to_string(k) + ".m4b", bytes));
    // Pictures of 0 to 350 KB make tag bodies of several sizes.
    const Bytes tag = id3_tag(3, 0, cat({id3_frame(3, "TIT2", latin1_field("Track " + std::to_string(k))),
                                         id3_frame(3, "APIC", apic_data("image/png", 3, "", zeros(70'000 * k)))}));
    files.push_back(folder.write("t" + std::to_string(k) + ".mp3", cat({tag, mpeg_frames(MpegHeader{}, 5)})));
  }
  // A moov above the heap threshold, laid out from the per-thread mapping.
  {
    const Bytes moov = box("moov", cat({mvhd_box(0, 1000, 9000), box("free", zeros(300'000)),
                                        box("udta", meta_box(item_c("nam", 1, str("Big"))))}));
    files.push_back(folder.write("big.m4b", cat({ftyp_box(), moov})));
  }
  std::vector<Probed> single;
  std::vector<std::optional<Picture>> single_covers;
  for (const auto& f : files) {
    single.push_back(probe_file(f));
    single_covers.push_back(probe_cover(f));
  }
  EXPECT_EQ(single.back().title, "Big");
  EXPECT_EQ(single.back().dur, 9);

  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (std::size_t i = 0; i < files.size(); ++i) {
          if (probe_file(files[i]) != single[i]) ++mismatches[t];
          if (round % 5 == 0 && probe_cover(files[i]) != single_covers[i]) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace tavro::media
