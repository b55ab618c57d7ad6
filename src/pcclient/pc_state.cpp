#include "pcclient/pc_state.h"

namespace tavro::pcclient {

void write_pc_state(json::Writer& w, const PcState& s) {
  w.begin_object();
  w.key("joined");
  w.boolean(s.joined);
  w.key("pc");
  w.string(s.pc);
  w.key("online");
  w.boolean(s.online);
  w.key("msg");
  w.string(s.msg);
  w.key("auto");
  w.boolean(s.is_auto);
  w.key("dl");
  w.string(s.dl);
  w.key("dl_done");
  w.uint(s.dl_done);
  w.key("dl_total");
  w.uint(s.dl_total);
  w.key("queue");
  w.begin_array();
  for (const std::string& id : s.queue) w.string(id);
  w.end_array();
  w.key("rev");
  w.uint(s.rev);
  w.key("books");
  w.uint(s.books);
  w.end_object();
}

}  // namespace tavro::pcclient
