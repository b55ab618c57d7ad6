#pragma once
// FileServer: the loopback HTTP server through which the page loads local audio
// files and pictures (a web view's media element only takes http(s) sources).
// It listens on 127.0.0.1 on a port the system picks, runs on its own thread
// with its own GLib main context, answers GET and HEAD with single byte ranges,
// and serves only paths that carry this run's random token and that the
// FileScope allows.
// URL form: http://127.0.0.1:<port>/<token><absolute path, percent-encoded>,
// the path in its record form (base/path_form.h), as the page holds it,
// percent-encoded once: "%41" in a name is "%2541" in the URL.
// Thread rules: after `start` returns, every method may be called from any
// thread. The server lives until the process ends.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"
#include "shell/file_scope.h"

namespace tavro::shell {

class FileServer {
 public:
  // Fails with the reason when the socket cannot be opened.
  static Result<std::unique_ptr<FileServer>> start();
  ~FileServer();

  FileScope& scope() { return scope_; }
  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  // "http://127.0.0.1:<port>/<token>": the prefix of every file URL.
  std::string base_url() const;
  std::string file_url(std::string_view absolute_path) const;

  struct Impl;

 private:
  FileServer() = default;

  FileScope scope_;
  std::uint16_t port_ = 0;
  std::string token_;
  std::unique_ptr<Impl> impl_;
};

// Every byte but unreserved characters and "/" written as %XX.
std::string percent_encode_path(std::string_view path);

}  // namespace tavro::shell
