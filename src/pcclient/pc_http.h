// pc_http: the client's HTTP/1.0 exchange with the PC (http_get).
// One GET over a fresh TCP connection to a numeric address (no name lookup,
// no TLS, no keep-alive, no redirects), sent byte for byte as
//   "GET <target> HTTP/1.0\r\nHost: <ip>\r\n[Range: bytes=<start>-\r\n]\r\n".
// Of the reply only the status number is read: the second word of the
// status line ("ICY 206" gives 206; no number gives 0). Headers are read
// and dropped; no header is interpreted, and the body is whatever follows
// the head until the PC closes the connection. Every HTTP status is a
// success here; the callers judge it.
//
// The PC is a peer on the network, so its reply is read under caps: a
// status or header line of at most 8 KiB, a head of at most 64 KiB, and a
// body of at most what the caller allows (read_to_end). Sends never raise
// SIGPIPE, and both directions have the read time-out, so a peer that
// stops reading blocks no thread for ever. A total time-out, when given,
// bounds the whole exchange from the connect to the last byte of the body,
// so a peer that sends a byte now and then cannot hold a thread for long
// either. A send or receive that runs out of either time-out fails with
// the system's time-out text, "Connection timed out (os error 110)".
//
// Error texts: "bad address", "can't reach the PC (<why>)", the system's
// text of a failed send or receive (io_error_text), kNotUtf8 and the cap
// texts below. None of them holds the request target, which carries the
// pairing token.
//
// Thread rules: http_get may run on any thread, several at once. A PcReply
// belongs to one thread at a time; dropping it closes the connection.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "pcclient/socket.h"

namespace tavro::pcclient {

inline constexpr std::size_t kReplyBufferSize = std::size_t{256} << 10;
inline constexpr std::size_t kHeaderLineCap = std::size_t{8} << 10;
inline constexpr std::size_t kHeadCap = std::size_t{64} << 10;
inline constexpr std::chrono::milliseconds kConnectTimeOut{3000};

inline constexpr char kBadAddress[] = "bad address";
// A connection that did not come about within its time-out.
inline constexpr char kConnectTimedOut[] = "connection timed out";
// A status or header line of the PC that is not UTF-8.
inline constexpr char kNotUtf8[] = "stream did not contain valid UTF-8";
inline constexpr char kHeaderLineTooLong[] = "the PC sent a header line over 8 KiB";
inline constexpr char kHeadTooLarge[] = "the PC sent a head over 64 KiB";

// "the PC's answer is larger than 16 MiB" for a cap of 16 MiB.
std::string answer_too_large_text(std::size_t cap);
// "16 MiB" for a whole number of MiB, else "<n> bytes".
std::string cap_text(std::size_t cap);

class PcReply {
 public:
  PcReply(PcReply&&) noexcept = default;
  PcReply& operator=(PcReply&&) noexcept = default;

  std::uint16_t status() const { return status_; }

  // The next bytes of the body, at most kReplyBufferSize of them. The view
  // points into the reply's buffer and lives until the next call. Empty
  // once the PC has closed the connection.
  Result<std::string_view> read_chunk();
  // The rest of the body; refused with answer_too_large_text(cap) as soon as
  // more than `cap` bytes have come, and too_large() is true from then on.
  Result<std::string> read_to_end(std::size_t cap);
  bool too_large() const { return too_large_; }
  // The total time-out ends here: what is left of the body is bounded by
  // the read time-out of each receive alone (a book file's body, which may
  // rightly take hours; its head came within the total).
  void end_total_time_out() { deadline_.reset(); }

 private:
  friend Result<PcReply> http_get(std::string_view, std::uint16_t, std::string_view, std::chrono::milliseconds,
                                  std::uint64_t, std::chrono::milliseconds, std::chrono::milliseconds);
  PcReply(Socket socket, std::chrono::milliseconds read_time_out,
          std::optional<std::chrono::steady_clock::time_point> deadline);

  // More bytes into the buffer; false at the end of the stream.
  Result<bool> fill();
  // One line, up to and including its LF (or to the end of the stream).
  Result<std::string> read_line(std::size_t& head_left);
  Status read_head();

  Socket socket_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // unread bytes are [begin_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;  // the PC closed its side
  std::uint16_t status_ = 0;
  bool too_large_ = false;
  std::chrono::milliseconds read_time_out_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;  // nothing: no total time-out
};

// `read_time_out` bounds every receive and every send; `range_start` above 0
// asks for the body from that byte on.
Result<PcReply> http_get(std::string_view ip, std::uint16_t port, std::string_view target,
                         std::chrono::milliseconds read_time_out, std::uint64_t range_start,
                         std::chrono::milliseconds connect_time_out = kConnectTimeOut,
                         std::chrono::milliseconds total_time_out = std::chrono::milliseconds::zero());

// The status number of a status line: its second word (words split at
// Unicode white space) as a decimal number with an optional '+', at most
// 65535; 0 for anything else.
std::uint16_t status_number(std::string_view status_line);

}  // namespace tavro::pcclient
