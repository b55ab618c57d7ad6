/*
 * Carries out one HTTP/1.0 GET. http_get connects without blocking under the connect time-out,
 * puts the socket back into blocking mode with send and receive time-outs, sends the request and
 * reads the head before it hands the PcReply to the caller. A PcReply keeps one fixed buffer whose
 * unread bytes lie between begin_ and end_. fill refills the buffer from its start, and read_line,
 * read_chunk and read_to_end all take their bytes from it. The optional deadline is checked by
 * fill before each receive, so the head and the body share it until end_total_time_out clears it.
 */
#include "pcclient/pc_http.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/errno_text.h"
#include "pcclient/u16_text.h"
#include "text/unicode.h"
#include "text/words.h"

namespace tavro::pcclient {
namespace {

// Every failure to connect goes through here, so the person sees one wording with the system's
// reason in parentheses, for example "can't reach the PC (connection timed out)".
Error cannot_reach(std::string why) { return Error{"can't reach the PC (" + why + ")"}; }

// A send or receive that ran out of its time-out fails with EAGAIN, whose
// text ("Resource temporarily unavailable") tells the person nothing; the
// PC that went quiet is said to have timed out, as the deadline says it.
int timed_out_as_such(int err) { return err == EAGAIN || err == EWOULDBLOCK ? ETIMEDOUT : err; }

// A non-blocking connect, waited for with poll, so the time-out holds
// whatever the system's own connect time-out is.
Result<Socket> connect_within(const SocketAddress& address, std::chrono::milliseconds time_out) {
  // With SOCK_NONBLOCK, connect returns at once with EINPROGRESS instead of waiting for the
  // system's own connect time-out; SOCK_CLOEXEC keeps the descriptor out of any child process.
  Socket socket(::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!socket.valid()) return cannot_reach(io_error_text(errno));
  if (::connect(socket.fd(), address.get(), address.size) != 0) {
    // A non-blocking connect cut short by a signal goes on in the background, so EINTR is waited
    // for in the same way as EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) return cannot_reach(io_error_text(errno));
    const auto deadline = std::chrono::steady_clock::now() + time_out;
    for (;;) {
      // Rounded up, so the wait is never cut short of the time-out.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return cannot_reach(kConnectTimedOut);
      pollfd p{socket.fd(), POLLOUT, 0};
      const int n = ::poll(&p, 1, static_cast<int>(left.count()));
      // After a signal the wait starts again with the time that is left, not with the whole
      // time-out.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return cannot_reach(io_error_text(errno));
      if (n == 0) return cannot_reach(kConnectTimedOut);
      break;
    }
    // A writable socket only says the connect has finished; SO_ERROR tells whether it worked, and
    // a refused connection, for example, gives the system's text for ECONNREFUSED.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) return cannot_reach(io_error_text(err));
  }
  // From here on, send and recv block and are bounded by SO_SNDTIMEO and SO_RCVTIMEO, so they need
  // no poll unless a total deadline is set.
  const int flags = ::fcntl(socket.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return cannot_reach(io_error_text(errno));
  }
  return socket;
}

// send may write only part of the bytes, so the loop drops what went out and sends the rest. A
// send that runs out of its time-out reports EAGAIN, which timed_out_as_such turns into the
// time-out text.
Status send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Status::Fail(io_error_text(timed_out_as_such(errno)));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::Ok();
}

std::string request_bytes(std::string_view ip, std::string_view target, std::uint64_t range_start) {
  std::string out = "GET ";
  out += target;
  out += " HTTP/1.0\r\nHost: ";
  out += ip;
  out += "\r\n";
  // With a range_start of 0 no Range header is sent, and the whole body is asked for.
  if (range_start > 0) out += "Range: bytes=" + std::to_string(range_start) + "-\r\n";
  out += "\r\n";
  return out;
}

}  // namespace

// The test against 1 MiB keeps small caps in bytes: a cap of 0 gives "0 bytes", and 1572864 gives
// "1572864 bytes" because it is not a whole number of MiB.
std::string cap_text(std::size_t cap) {
  return cap >= (std::size_t{1} << 20) && cap % (std::size_t{1} << 20) == 0 ? std::to_string(cap >> 20) + " MiB"
                                                                            : std::to_string(cap) + " bytes";
}

std::string answer_too_large_text(std::size_t cap) { return "the PC's answer is larger than " + cap_text(cap); }

std::uint16_t status_number(std::string_view status_line) {
  const std::vector<std::string_view> words = text::split_words(status_line);
  if (words.size() < 2) return 0;
  return read_u16_text(words[1]).value_or(0);
}

// The buffer is allocated once per reply and is owned through unique_ptr, so moving a PcReply into
// and out of a Result moves a pointer and not 256 KiB.
PcReply::PcReply(Socket socket, std::chrono::milliseconds read_time_out,
                 std::optional<std::chrono::steady_clock::time_point> deadline)
    : socket_(std::move(socket)), buffer_(new char[kReplyBufferSize]), read_time_out_(read_time_out),
      deadline_(deadline) {}

Result<bool> PcReply::fill() {
  // Called only once every buffered byte is taken, so the whole buffer is free.
  if (ended_) return false;
  // Each fill reads into the buffer from its start, so a single recv can bring at most
  // kReplyBufferSize bytes.
  begin_ = end_ = 0;
  for (;;) {
    // Without a deadline, poll is skipped, because the blocking recv is already bounded by
    // SO_RCVTIMEO.
    if (deadline_) {
      // Rounded up, so the wait is never cut short of the deadline.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Error{io_error_text(ETIMEDOUT)};
      // Either time-out passing ends the wait the same way.
      pollfd p{socket_.fd(), POLLIN, 0};
      // The wait is the shorter of the two limits: with 2500 ms left to the deadline and a read
      // time-out of 10000 ms, poll waits 2500 ms.
      const int ready = ::poll(&p, 1, static_cast<int>(std::min(left, read_time_out_).count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0) return Error{io_error_text(errno)};
      if (ready == 0) return Error{io_error_text(ETIMEDOUT)};
    }
    const ssize_t n = ::recv(socket_.fd(), buffer_.get() + end_, kReplyBufferSize - end_, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{io_error_text(timed_out_as_such(errno))};
    if (n == 0) {
      // Once ended_ is set, later calls return false without another recv on the closed
      // connection.
      ended_ = true;
      return false;
    }
    end_ += static_cast<std::size_t>(n);
    return true;
  }
}

// A line may span several fills. Each piece is checked against the line cap and against the bytes
// left for the head before it is appended. Since head_left is shared by all lines, eight lines of
// 8192 bytes use up the 64 KiB head, and a ninth line fails.
Result<std::string> PcReply::read_line(std::size_t& head_left) {
  std::string line;
  for (;;) {
    const char* from = buffer_.get() + begin_;
    const void* lf = std::memchr(from, '\n', end_ - begin_);
    const std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - from) + 1 : end_ - begin_;
    if (line.size() + take > kHeaderLineCap) return Error{kHeaderLineTooLong};
    if (take > head_left) return Error{kHeadTooLarge};
    line.append(from, take);
    begin_ += take;
    head_left -= take;
    if (lf) return line;
    Result<bool> more = fill();
    if (!more) return more.error();
    // If the stream ends in the middle of a line, the partial line is returned; if nothing was
    // left, the line is empty.
    if (!*more) return line;
  }
}

Status PcReply::read_head() {
  std::size_t head_left = kHeadCap;
  Result<std::string> status_line = read_line(head_left);
  if (!status_line) return status_line.error();
  if (!text::is_valid_utf8(*status_line)) return Status::Fail(kNotUtf8);
  // The status is kept even when the line is not HTTP; a line without a number gives 0.
  status_ = status_number(*status_line);
  for (;;) {
    Result<std::string> line = read_line(head_left);
    if (!line) return line.error();
    if (line->empty()) return Status::Ok();  // the end of the stream
    if (!text::is_valid_utf8(*line)) return Status::Fail(kNotUtf8);
    // A line that trims to nothing, such as "\r\n", ends the head. Any bytes after it stay in the
    // buffer, and read_chunk returns them as the start of the body.
    if (text::trim(*line).empty()) return Status::Ok();
  }
}

Result<std::string_view> PcReply::read_chunk() {
  if (begin_ == end_) {
    Result<bool> more = fill();
    if (!more) return more.error();
    if (!*more) return std::string_view();
  }
  // The view points into the buffer and stays valid only until the next fill writes over it.
  const std::string_view chunk(buffer_.get() + begin_, end_ - begin_);
  begin_ = end_;
  return chunk;
}

Result<std::string> PcReply::read_to_end(std::size_t cap) {
  std::string body;
  for (;;) {
    Result<std::string_view> chunk = read_chunk();
    if (!chunk) return chunk.error();
    if (chunk->empty()) return body;
    // The check is written as a subtraction because body never grows past cap, so it cannot
    // underflow or overflow. For example, with a cap of 10, a body of 8 and a chunk of 3, 3 is
    // more than 2 and the body is refused.
    if (chunk->size() > cap - body.size()) {
      too_large_ = true;
      return Error{answer_too_large_text(cap)};
    }
    body.append(*chunk);
  }
}

Result<PcReply> http_get(std::string_view ip, std::uint16_t port, std::string_view target,
                         std::chrono::milliseconds read_time_out, std::uint64_t range_start,
                         std::chrono::milliseconds connect_time_out, std::chrono::milliseconds total_time_out) {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (total_time_out.count() > 0) {
    deadline = std::chrono::steady_clock::now() + total_time_out;
    // The deadline is set before the connect, so connecting counts against the total. The connect
    // time-out is also capped by the total: a total of 2000 ms with a connect time-out of 3000 ms
    // connects within 2000 ms.
    connect_time_out = std::min(connect_time_out, total_time_out);
  }
  std::optional<SocketAddress> address = numeric_address(ip, port);
  // When numeric_address gives nothing, the request fails before any socket is made.
  if (!address) return Error{kBadAddress};
  Result<Socket> socket = connect_within(*address, connect_time_out);
  if (!socket) return socket.error();
  // Failing to set either leaves the system's defaults; the request goes on.
  set_time_out(socket->fd(), SO_RCVTIMEO, read_time_out);
  set_time_out(socket->fd(), SO_SNDTIMEO, read_time_out);
  if (Status sent = send_all(socket->fd(), request_bytes(ip, target, range_start)); !sent) {
    return Error{sent.message()};
  }
  PcReply reply(std::move(socket).value(), read_time_out, deadline);
  // The head is read before the reply is returned, so status() is already set, and body bytes that
  // came with the head wait in the buffer.
  if (Status head = reply.read_head(); !head) return Error{head.message()};
  return reply;
}

}  // namespace tavro::pcclient
