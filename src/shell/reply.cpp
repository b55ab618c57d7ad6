/*
 * Copies of a Reply share one Channel; claim's atomic exchange lets exactly one resolve, reject or
 * the destructor reach the sink. The last copy's destructor sends the fallback error when nothing
 * answered.
 */
#include "shell/reply.h"

#include <atomic>

namespace tavro::shell {

struct Reply::Channel {
  std::unique_ptr<ReplySink> sink;
  std::atomic<bool> done{false};

  bool claim() { return !done.exchange(true); }

  ~Channel() {
    if (claim()) sink->send_error("the command ended without an answer");
  }
};

Reply::Reply(std::unique_ptr<ReplySink> sink) : channel_(std::make_shared<Channel>()) {
  channel_->sink = std::move(sink);
}

bool Reply::resolve(std::string json) {
  if (!channel_->claim()) return false;
  channel_->sink->send_value(std::move(json));
  return true;
}

bool Reply::reject(std::string text) {
  if (!channel_->claim()) return false;
  channel_->sink->send_error(std::move(text));
  return true;
}

bool Reply::answered() const { return channel_->done.load(); }

}  // namespace tavro::shell
