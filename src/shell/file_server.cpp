#include "shell/file_server.h"

#include <libsoup/soup.h>
#include <unistd.h>

#include <algorithm>

#include <future>
#include <optional>
#include <random>
#include <thread>

#include "base/path_form.h"
#include "guard/guarded_thread.h"
#include "shell/byte_range.h"
#include "guard/panic.h"

namespace tavro::shell {

struct FileServer::Impl {
  FileServer* owner = nullptr;
  GMainContext* context = nullptr;
  SoupServer* server = nullptr;
};

namespace {

std::string random_token() {
  std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) token += kDigits[device() % 16];
  return token;
}

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

constexpr std::size_t kChunk = 256 * 1024;

// One answer's remaining bytes; freed when the message is finished.
struct FileStream {
  int fd;
  std::uint64_t offset;
  std::uint64_t left;
  ~FileStream() { ::close(fd); }
};

// Appends the next chunk; the last one completes the body. A read that fails
// or comes up short (the file shrank) ends the answer where it is.
void send_next_chunk(SoupServerMessage* msg, gpointer data) {
  auto* stream = static_cast<FileStream*>(data);
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  if (stream->left == 0) return;
  std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(stream->left, kChunk));
  g_autofree char* buffer = static_cast<char*>(g_malloc(want));
  ssize_t got = ::pread(stream->fd, buffer, want, static_cast<off_t>(stream->offset));
  if (got <= 0) {
    stream->left = 0;
    soup_message_body_complete(body);
    return;
  }
  stream->offset += static_cast<std::uint64_t>(got);
  stream->left -= static_cast<std::uint64_t>(got);
  soup_message_body_append_take(body, reinterpret_cast<guchar*>(g_steal_pointer(&buffer)), static_cast<gsize>(got));
  if (stream->left == 0) soup_message_body_complete(body);
}

void answer_status(SoupServerMessage* msg, guint status) {
  soup_server_message_set_status(msg, status, nullptr);
  soup_server_message_set_response(msg, "text/plain", SOUP_MEMORY_COPY, "", 0);
}

void handle_request(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
  guard::run_guarded([&] {
    auto* impl = static_cast<FileServer::Impl*>(data);
    const char* method = soup_server_message_get_method(msg);
    bool head = std::string_view(method) == "HEAD";
    if (!head && std::string_view(method) != "GET") return answer_status(msg, SOUP_STATUS_METHOD_NOT_ALLOWED);

    // libsoup hands over the path percent-decoded once, and has already
    // refused a NUL or a ".." that decoding would bring in. It is not
    // decoded again: a name may hold "%41" or "%25" as plain text.
    std::string_view decoded = path ? path : "";
    const std::string& token = impl->owner->token();
    if (decoded.size() < token.size() + 2 || decoded[0] != '/' ||
        !equal_in_constant_time(decoded.substr(1, token.size()), token) || decoded[token.size() + 1] != '/') {
      return answer_status(msg, SOUP_STATUS_FORBIDDEN);
    }
    // The URL holds the path in its record form, as the page has it (the
    // page script encodes the same text); the scope judges the real bytes.
    std::string local = path_bytes(decoded.substr(token.size() + 1));
    // Read with pread in chunks rather than mapped: a file cut short while it
    // is served then ends the answer early instead of faulting the process.
    std::optional<OpenFile> file = impl->owner->scope().open(local);
    if (!file) return answer_status(msg, SOUP_STATUS_NOT_FOUND);
    const std::uint64_t size = file->size();

    SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(msg);
    const char* range_header = soup_message_headers_get_one(request_headers, "Range");
    ByteRange range = parse_byte_range(range_header ? range_header : "", size);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
    soup_message_headers_replace(headers, "Accept-Ranges", "bytes");
    soup_message_headers_replace(headers, "Cache-Control", "no-store");

    if (range.kind == ByteRange::Kind::kUnsatisfiable) {
      std::string content_range = "bytes */" + std::to_string(size);
      soup_message_headers_replace(headers, "Content-Range", content_range.c_str());
      return answer_status(msg, SOUP_STATUS_REQUESTED_RANGE_NOT_SATISFIABLE);
    }
    if (range.kind == ByteRange::Kind::kPartial) {
      std::string content_range = "bytes " + std::to_string(range.start) + "-" +
                                  std::to_string(range.start + range.length - 1) + "/" + std::to_string(size);
      soup_message_headers_replace(headers, "Content-Range", content_range.c_str());
      soup_server_message_set_status(msg, SOUP_STATUS_PARTIAL_CONTENT, nullptr);
    } else {
      soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
    }
    const std::string type(file->media_type());
    soup_message_headers_set_content_type(headers, type.c_str(), nullptr);
    soup_message_headers_set_content_length(headers, range.length);
    if (head || range.length == 0) {
      soup_message_body_complete(soup_server_message_get_response_body(msg));
      return;
    }
    auto* stream = new FileStream{file->release(), range.start, range.length};
    soup_message_body_set_accumulate(soup_server_message_get_response_body(msg), FALSE);
    g_signal_connect(msg, "wrote-chunk", G_CALLBACK(send_next_chunk), stream);
    g_signal_connect(msg, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                       delete static_cast<FileStream*>(data);
                     }),
                     stream);
    send_next_chunk(msg, stream);
  });
}

}  // namespace

std::string percent_encode_path(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

Result<std::unique_ptr<FileServer>> FileServer::start() {
  std::unique_ptr<FileServer> server(new FileServer);
  server->token_ = random_token();
  server->impl_ = std::make_unique<Impl>();
  Impl* impl = server->impl_.get();
  impl->owner = server.get();
  impl->context = g_main_context_new();

  std::promise<Status> started;
  auto started_future = started.get_future();
  std::uint16_t* port = &server->port_;
  guard::start_guarded_thread("file-server", [impl, port, &started] {
    g_main_context_push_thread_default(impl->context);
    // Paths reach the handler decoded (said outright: the handler relies on it).
    impl->server = soup_server_new("raw-paths", FALSE, nullptr);
    soup_server_add_handler(impl->server, nullptr, handle_request, impl, nullptr);
    g_autoptr(GError) listen_error = nullptr;
    if (!soup_server_listen_local(impl->server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &listen_error)) {
      std::string text = listen_error ? listen_error->message : "the file server could not listen";
      started.set_value(Status::Fail(std::move(text)));
      return;
    }
    GSList* uris = soup_server_get_uris(impl->server);
    *port = uris ? static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data))) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    started.set_value(Status::Ok());
    GMainLoop* loop = g_main_loop_new(impl->context, FALSE);
    g_main_loop_run(loop);
  }).detach();
  if (Status listening = started_future.get(); !listening.ok()) return Error{listening.message()};
  return server;
}

// The server thread runs until the process ends, so its state is never freed.
FileServer::~FileServer() { impl_.release(); }

std::string FileServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + token_; }

std::string FileServer::file_url(std::string_view absolute_path) const {
  return base_url() + percent_encode_path(absolute_path);
}

}  // namespace tavro::shell
