// The PC's HTTP/1.0 client (pc_http) against the fake PC: the bytes it sends,
// how it takes status lines and heads apart, the caps on what it reads, its
// addresses and time-outs; and url_encode and io_error_text.

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "fixtures/fake_pc.h"
#include "pcclient/pc_http.h"
#include "base/errno_text.h"
#include "pcclient/url_encode.h"

namespace tavro::pcclient {
namespace {

using fixtures::FakeAnswer;
using fixtures::FakePc;
using Shape = FakeAnswer::Shape;
using namespace std::chrono_literals;

// Wraps http_get with the fake PC's address and port, the target "/t", range 0 (no Range line) and
// a 2 s read time-out, so each row states only what differs.
Result<PcReply> get(const FakePc& pc, std::string_view target = "/t", std::uint64_t range = 0,
                    std::chrono::milliseconds read_time_out = 2000ms) {
  return http_get(pc.ip(), pc.http_port(), target, read_time_out, range);
}

// The body, or the error text behind "error: ".
std::string body_or_error(Result<PcReply>& reply, std::size_t cap = 1 << 20) {
  // A failed request shows its error text. Otherwise the body is read up to cap bytes, and a read
  // that fails also comes back as "error: " text. One string compare then covers both outcomes in
  // the tables.
  if (!reply) return "error: " + reply.error().message;
  Result<std::string> body = reply->read_to_end(cap);
  return body ? *body : "error: " + body.error().message;
}

// Compares the whole request head byte for byte. Range 0 sends no Range line, and any other value
// N asks for "bytes=N-", the body from offset N on. The Host line carries the fake PC's address.
TEST(HttpGet, RequestBytesExactly) {
  FakePc pc;
  struct Row {
    std::uint64_t range;
    const char* sent;
  };
  const Row rows[] = {
      {0, "GET /child/x?t=a%20b&id=7 HTTP/1.0\r\nHost: 127.0.0.2\r\n\r\n"},
      {1, "GET /child/x?t=a%20b&id=7 HTTP/1.0\r\nHost: 127.0.0.2\r\nRange: bytes=1-\r\n\r\n"},
      {500, "GET /child/x?t=a%20b&id=7 HTTP/1.0\r\nHost: 127.0.0.2\r\nRange: bytes=500-\r\n\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.range);
    Result<PcReply> reply = get(pc, "/child/x?t=a%20b&id=7", row.range);
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    ASSERT_TRUE(pc.wait_for_requests("/child/x", 1));
    const std::vector<fixtures::FakeRequest> seen = pc.requests();
    // The last request the fake PC recorded is the one this row just sent.
    EXPECT_EQ(seen.back().head, row.sent);
  }
}

// Status 0 marks a status line whose code could not be read: no second field, a value too big for
// the uint16_t status, a minus sign or a lone plus. The body is still delivered in those cases, as
// the "no version" row shows.
TEST(HttpGet, StatusLinesAndHeads) {
  struct Row {
    const char* name;
    FakeAnswer answer;
    std::uint16_t status;
    std::string body;  // or "error: <text>"
  };
  // The 3 bytes of "X: " plus the 2 of "\r\n" make this line exactly kHeaderLineCap bytes long,
  // the longest accepted. The "longer header line" row puts one more byte in front to pass the
  // cap.
  const std::string long_line = "X: " + std::string(kHeaderLineCap - 5, 'a') + "\r\n";  // exactly 8 KiB
  std::string big_head = "HTTP/1.0 200 OK\r\n";
  // No single line is over its cap here, so kHeadTooLarge comes from the head's total size alone.
  for (int i = 0; i < 8; ++i) big_head += long_line;  // over 64 KiB with the status line
  // Lines may end in a bare line feed, and a header line of only blanks ends the head.
  // Content-Length is not honoured, so the body runs to the connection's close. The UTF-8 check
  // covers the status line and headers but not the body.
  const Row rows[] = {
      {"plain", FakeAnswer::raw("HTTP/1.0 200 OK\r\n\r\nhello"), 200, "hello"},
      {"headers dropped", FakeAnswer::raw("HTTP/1.1 206 Partial Content\r\nX-A: b\r\n\r\nab"), 206, "ab"},
      {"another protocol", FakeAnswer::raw("ICY 206\r\n\r\nab"), 206, "ab"},
      {"no version", FakeAnswer::raw("200 OK\r\n\r\nx"), 0, "x"},
      {"runs of blanks", FakeAnswer::raw("HTTP/1.1   404\tNot Found\r\n\r\n"), 404, ""},
      {"unicode blank", FakeAnswer::raw("HTTP/1.0\u00a0201 x\r\n\r\n"), 201, ""},
      {"plus sign", FakeAnswer::raw("HTTP/1.1 +200 OK\r\n\r\n"), 200, ""},
      {"leading zeros", FakeAnswer::raw("HTTP/1.1 0200 OK\r\n\r\n"), 200, ""},
      {"too big", FakeAnswer::raw("HTTP/1.1 70000 X\r\n\r\n"), 0, ""},
      {"minus", FakeAnswer::raw("HTTP/1.1 -5 X\r\n\r\n"), 0, ""},
      {"lone plus", FakeAnswer::raw("HTTP/1.1 + X\r\n\r\n"), 0, ""},
      {"line feeds only", FakeAnswer::raw("HTTP/1.0 200 OK\nA: b\n\nbody"), 200, "body"},
      {"blank header line ends the head", FakeAnswer::raw("HTTP/1.0 200 OK\r\n  \t\r\nbody\r\n\r\nmore"), 200,
       "body\r\n\r\nmore"},
      {"length not read", FakeAnswer::raw("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabcdef"), 200, "abcdef"},
      {"head ended by the end", FakeAnswer::shaped(Shape::kHeadToEof, FakeAnswer::status(200, "lost")), 200, ""},
      {"status line ended by the end", FakeAnswer::raw("HTTP/1.0 200 OK"), 200, ""},
      {"closed without a byte", FakeAnswer::shaped(Shape::kCloseAtOnce, {}), 0, ""},
      {"status line not UTF-8", FakeAnswer::raw("HTTP/1.0 200 \xff\r\n\r\n"), 0, std::string("error: ") + kNotUtf8},
      {"header not UTF-8", FakeAnswer::raw("HTTP/1.0 200 OK\r\nX: \xc3\r\n\r\n"), 0,
       std::string("error: ") + kNotUtf8},
      {"body need not be UTF-8", FakeAnswer::raw("HTTP/1.0 200 OK\r\n\r\n\xff\xfe"), 200, "\xff\xfe"},
      {"8 KiB header line", FakeAnswer::raw("HTTP/1.0 200 OK\r\n" + long_line + "\r\nb"), 200, "b"},
      {"longer header line", FakeAnswer::raw("HTTP/1.0 200 OK\r\nX" + long_line + "\r\nb"), 0,
       std::string("error: ") + kHeaderLineTooLong},
      {"1 MB header line", FakeAnswer::shaped(Shape::kHugeHeaderLine, FakeAnswer::status(200, "b")), 0,
       std::string("error: ") + kHeaderLineTooLong},
      {"head over 64 KiB", FakeAnswer::raw(big_head + "\r\nb"), 0, std::string("error: ") + kHeadTooLarge},
      {"drip", FakeAnswer::shaped(Shape::kDrip, FakeAnswer::status(200, "slow but whole")), 200, "slow but whole"},
  };
  FakePc pc;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one fake PC, and each row's answer is queued just before its own request.
    pc.push_answer("/t", row.answer);
    Result<PcReply> reply = get(pc);
    EXPECT_EQ(body_or_error(reply), row.body);
    // Rows whose error comes from http_get itself have no reply, so their status column is not
    // checked.
    if (reply) {
      EXPECT_EQ(reply->status(), row.status);
    }
  }
}

// read_to_end accepts a body exactly at its cap and fails one byte over, with a text naming the
// cap. An empty body with cap 0 succeeds.
TEST(HttpGet, BodyCapsAndChunks) {
  FakePc pc;
  // Two full buffers plus 77 bytes force read_chunk to hand out at least three pieces, the last of
  // them partial.
  const std::string big(kReplyBufferSize * 2 + 77, 'x');
  struct Row {
    const char* name;
    std::size_t body;
    std::size_t cap;
    bool ok;
  };
  for (const Row& row : {Row{"at the cap", 1000, 1000, true}, Row{"one over", 1001, 1000, false},
                         Row{"empty", 0, 0, true}, Row{"16 MiB cap", big.size(), std::size_t{16} << 20, true}}) {
    SCOPED_TRACE(row.name);
    pc.push_answer("/t", FakeAnswer::status(200, big.substr(0, row.body)));
    Result<PcReply> reply = get(pc);
    const std::string got = body_or_error(reply, row.cap);
    if (row.ok) {
      EXPECT_EQ(got, big.substr(0, row.body));
    } else {
      EXPECT_EQ(got, "error: the PC's answer is larger than 1000 bytes");
    }
  }
  // A cap of 64 << 20 is written as "64 MiB", while the cap of 1000 above shows in bytes.
  EXPECT_EQ(answer_too_large_text(std::size_t{64} << 20), "the PC's answer is larger than 64 MiB");

  pc.push_answer("/t", FakeAnswer::status(200, big));
  Result<PcReply> reply = get(pc);
  ASSERT_TRUE(reply.ok());
  std::string joined;
  // Each chunk is at most kReplyBufferSize bytes, and an empty view marks the end. The joined
  // pieces must equal the whole body.
  for (;;) {
    Result<std::string_view> chunk = reply->read_chunk();
    ASSERT_TRUE(chunk.ok());
    if (chunk->empty()) break;
    EXPECT_LE(chunk->size(), kReplyBufferSize);
    joined.append(*chunk);
  }
  EXPECT_EQ(joined, big);
  EXPECT_TRUE(reply->read_chunk()->empty());  // stays at the end
}

// Runs in a forked child, so lowering the descriptor limit cannot touch the test process. The
// child's exit code counts the failures, and the parent expects 0.
TEST(HttpGet, BadAddressesOpenNoSocket) {
  // With every descriptor number taken, a socket could not be opened: the
  // text would then be "can't reach the PC (...)", not "bad address".
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit saved{};
    ::getrlimit(RLIMIT_NOFILE, &saved);
    // dup returns the lowest free descriptor number. Closing it and setting the soft limit to that
    // number leaves no number free, so any address that got as far as socket() would fail with
    // EMFILE.
    const int lowest_free = ::dup(0);
    ::close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    ::setrlimit(RLIMIT_NOFILE, &tight);
    int failures = 0;
    // Host names, IPv6, three or five parts, a leading zero, an unclosed bracket, a trailing blank
    // and a port suffix must all be refused before any socket is opened.
    for (const char* ip : {"localhost", "::1", "192.168.1", "", "1.2.3.4.5", "01.2.3.4", "[::1", "1.2.3.4 ",
                           "127.0.0.1:80"}) {
      Result<PcReply> r = http_get(ip, 80, "/", 1000ms, 0);
      if (r || r.error().message != kBadAddress) ++failures;
    }
    // The check itself: a good address does reach for a socket.
    Result<PcReply> good = http_get("127.0.0.1", 9, "/", 1000ms, 0);
    if (good || good.error().message != "can't reach the PC (" + io_error_text(EMFILE) + ")") ++failures;
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HttpGet, UnreachableAndTimeOuts) {
  // A port nothing listens on: refused at once.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(0x7f000002);
  a.sin_port = 0;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  Result<PcReply> refused = http_get("127.0.0.2", ntohs(a.sin_port), "/", 1000ms, 0);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "can't reach the PC (" + io_error_text(ECONNREFUSED) + ")");

  // A listener whose queue is full leaves the handshake unanswered.
  int full = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  a.sin_port = 0;
  ASSERT_EQ(::bind(full, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(full, 0), 0);
  len = sizeof a;
  ::getsockname(full, reinterpret_cast<sockaddr*>(&a), &len);
  int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const auto start_connect = std::chrono::steady_clock::now();
  // The sixth argument is the connect time-out. The elapsed time must be at least 200 ms, so the
  // failure comes from that deadline and not from an immediate error.
  Result<PcReply> waited = http_get("127.0.0.2", ntohs(a.sin_port), "/", 1000ms, 0, 200ms);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().message, "can't reach the PC (connection timed out)");
  EXPECT_GE(std::chrono::steady_clock::now() - start_connect, 200ms);
  ::close(filler);
  ::close(full);

  // A PC that stops sending for longer than one receive may wait: the
  // system's time-out text, whether a total time-out is set or not.
  FakePc pc;
  // A receive that waits past read_time_out reports the system's ETIMEDOUT text through
  // io_error_text. This differs from the connect time-out's own wording above.
  const std::string timed_out = "error: Connection timed out (os error 110)";
  struct Row {
    const char* name;
    FakeAnswer answer;
    std::chrono::milliseconds total;
  };
  FakeAnswer stalled_body = FakeAnswer::shaped(Shape::kStall, FakeAnswer::status(200, "0123456789"));
  // Set so the fake PC stops partway through the answer and the body read meets the 200 ms receive
  // wait.
  stalled_body.stall_after = 4;
  // A total of 0 ms sets no total time-out. The last row drips 400 bytes so that no single receive
  // waits 200 ms, yet the 300 ms total runs out with the same text.
  const Row rows[] = {
      {"silent before the head", FakeAnswer::shaped(Shape::kSilent, {}), 0ms},
      {"stalled in the body", stalled_body, 0ms},
      {"silent before the head, within a total time-out", FakeAnswer::shaped(Shape::kSilent, {}), 30s},
      {"stalled in the body, within a total time-out", stalled_body, 30s},
      {"the total time-out itself", FakeAnswer::shaped(Shape::kDrip, FakeAnswer::status(200, std::string(400, 'x'))),
       300ms},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pc.push_answer("/t", row.answer);
    const auto start = std::chrono::steady_clock::now();
    // kConnectTimeOut is passed only to reach the seventh parameter, the total time-out.
    Result<PcReply> reply = http_get(pc.ip(), pc.http_port(), "/t", 200ms, 0, kConnectTimeOut, row.total);
    EXPECT_EQ(body_or_error(reply), timed_out);
    // With a 30 s total, staying under 3 s shows that the 200 ms receive wait ended the request.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  pc.release();
}

// Letters, digits and "-._~" pass through. Every other byte becomes "%" and two uppercase hex
// digits, one escape per byte.
TEST(UrlEncode, Table) {
  struct Row {
    std::string in;
    const char* out;
  };
  const Row rows[] = {
      {"", ""},
      {"a-b.c_d~e", "a-b.c_d~e"},
      {"Kitchen PC/2", "Kitchen%20PC%2F2"},
      {"AZaz09", "AZaz09"},
      {"\xc3\xa9", "%C3%A9"},
      {"a+b&c=d?e#f%", "a%2Bb%26c%3Dd%3Fe%23f%25"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
      {"\r\n", "%0D%0A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(url_encode(row.in), row.out);
  }
}

// The text is the system message followed by "(os error N)", N being the errno value on Linux.
TEST(IoErrorText, SystemMessageAndCode) {
  EXPECT_EQ(io_error_text(ECONNREFUSED), "Connection refused (os error 111)");
  EXPECT_EQ(io_error_text(EAGAIN), "Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(io_error_text(ETIMEDOUT), "Connection timed out (os error 110)");
}

}  // namespace
}  // namespace tavro::pcclient
