#pragma once
// Reply: the one answer to one call of the page. Copies share one channel;
// the first resolve or reject wins and later ones are dropped, so a call is
// answered exactly once. A channel whose last copy goes unanswered rejects
// itself, so no promise in the page waits forever.
// Thread rules: any thread may answer; the sink decides where delivery runs.

#include <memory>
#include <string>

namespace tavro::shell {

// Where an answer goes. Each method is called at most once per channel.
class ReplySink {
 public:
  virtual ~ReplySink() = default;
  virtual void send_value(std::string json) = 0;
  virtual void send_error(std::string text) = 0;
};

class Reply {
 public:
  explicit Reply(std::unique_ptr<ReplySink> sink);

  // `json` is a complete JSON text. Returns false when already answered.
  bool resolve(std::string json);
  bool reject(std::string text);
  bool answered() const;

 private:
  struct Channel;
  std::shared_ptr<Channel> channel_;
};

}  // namespace tavro::shell
