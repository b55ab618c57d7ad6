// PcState: the client's status as the page polls it through `pc_state`,
// and its JSON reply: one compact object with the keys joined, pc, online,
// msg, auto, dl, dl_done, dl_total, queue, rev, books, in that order.
// A plain value; the client keeps one behind its status lock and fills
// joined, pc, auto, queue and books only in the copies it hands out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/writer.h"

namespace tavro::pcclient {

struct PcState {
  bool joined = false;
  std::string pc;       // the joined PC's name; empty when none
  bool online = false;  // the last request to the PC got through
  std::string msg;      // the notice or problem to show; empty when none
  bool is_auto = false;
  std::string dl;       // id of the book being downloaded; empty when none
  std::uint64_t dl_done = 0;   // bytes of that book on disk
  std::uint64_t dl_total = 0;  // bytes of that book in all
  std::vector<std::string> queue;  // the download queue, front first
  std::uint64_t rev = 0;    // change counter: the page reloads the library when it moves
  std::uint64_t books = 0;  // books in the PC's list
  bool operator==(const PcState&) const = default;
};

void write_pc_state(json::Writer& w, const PcState& state);

}  // namespace tavro::pcclient
