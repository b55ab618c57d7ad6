/*
 * Joins manifest reading, fetching, signature checking and installing into one Updater.
 * make_updater checks the endpoint, public key and running version once, so an HttpUpdater always
 * holds a parsed key and version. check fetches the manifest from the filled-in endpoint and hands
 * its body to read_manifest. download_and_install takes an offer from check, fetches the package,
 * verifies it against the key and only then installs it over the executable. Both calls share
 * their fetch settings through base_options.
 */
#include "updater/updater.h"

#include <span>

#include "updater/executable_install.h"
#include "updater/curl_fetch.h"
#include "updater/minisign.h"

namespace tavro::updater {
namespace {

constexpr std::chrono::seconds kManifestTimeout{60};

std::string_view arch_name() {
  std::string_view key = platform_key();
  // "linux-x86_64" gives "x86_64", the text after the first dash.
  return key.substr(key.find('-') + 1);
}

bool success_status(long status) { return status >= 200 && status < 300; }

class HttpUpdater final : public Updater {
 public:
  HttpUpdater(UpdaterConfig config, MinisignKey key, Semver running)
      : config_(std::move(config)), key_(key), running_(std::move(running)) {}

  tavro::Result<std::optional<UpdateOffer>> check() override {
    FetchOptions options = base_options("application/json");
    options.max_bytes = config_.max_manifest_bytes;
    options.too_large_text = "the update manifest is larger than " + size_text(config_.max_manifest_bytes);
    // The manifest fetch gets a 60 s overall limit. The package download keeps FetchOptions' zero,
    // which means no overall limit, and is bounded only by the connect and low-speed cutoffs.
    options.total_timeout = kManifestTimeout;
    auto answer = http_get(fill_endpoint(config_.endpoint, config_.running_version), options);
    if (!answer) return answer.error();
    // No content: the server has nothing to offer.
    if (answer->status == 204) return std::optional<UpdateOffer>();
    if (!success_status(answer->status)) {
      return tavro::Error{"Update check failed with status: " + std::to_string(answer->status)};
    }
    return read_manifest(answer->body, running_, platform_key());
  }

  tavro::Result<std::filesystem::path> download_and_install(const UpdateOffer& offer) override {
    // The install folder and package-manager rules are checked, and the signature is parsed,
    // before any download, so a refusal costs no transfer.
    if (auto installable = can_install(config_.executable); !installable) return tavro::Error{installable.message()};
    auto signature = read_minisign_signature(offer.signature);
    if (!signature) return signature.error();

    FetchOptions options = base_options("application/octet-stream");
    options.max_bytes = config_.max_package_bytes;
    options.too_large_text = "the update package is larger than " + size_text(config_.max_package_bytes);
    auto answer = http_get(offer.url, options);
    if (!answer) return answer.error();
    if (!success_status(answer->status)) {
      return tavro::Error{"Download request failed with status: " + std::to_string(answer->status)};
    }
    std::span<const std::uint8_t> package(reinterpret_cast<const std::uint8_t*>(answer->body.data()),
                                          answer->body.size());
    // Verification comes before install_executable, so unverified bytes never reach the program's
    // folder.
    if (auto verified = verify_minisign(key_, *signature, package); !verified) {
      return tavro::Error{verified.message()};
    }
    if (auto installed = install_executable(config_.executable, package); !installed) {
      return tavro::Error{installed.message()};
    }
    return config_.executable;
  }

 private:
  FetchOptions base_options(std::string accept) const {
    FetchOptions options;
    options.accept = std::move(accept);
    options.allow_loopback_http = config_.allow_loopback_http;
    options.connect_timeout = config_.connect_timeout;
    options.low_speed_time = config_.low_speed_time;
    // The redirect count and the low-speed byte rate keep FetchOptions' defaults; only the connect
    // timeout and the low-speed time come from the config.
    options.user_agent = "tavro-books/" + config_.running_version;
    return options;
  }

  static std::string size_text(std::size_t bytes) {
    // Whole mebibytes print as MiB: 8388608 gives "8 MiB", while 1000000 gives "1000000 bytes".
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
  }

  UpdaterConfig config_;
  MinisignKey key_;
  Semver running_;
};

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The next search starts after the inserted text, so a replacement that itself contains the
  // placeholder is not replaced again, and the loop ends.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string fill_endpoint(std::string_view endpoint, std::string_view version) {
  std::string url(endpoint);
  replace_all(url, "{{current_version}}", version);
  replace_all(url, "{{target}}", "linux");
  replace_all(url, "{{arch}}", arch_name());
  // The package is the program file itself.
  replace_all(url, "{{bundle_type}}", "bin");
  return url;
}

tavro::Status can_install(const std::filesystem::path& executable) {
  if (executable.empty()) return tavro::Status::Fail("the program's own file is not known");
  return check_install_folder(executable);
}

tavro::Status can_offer(const std::filesystem::path& executable) {
  // Unlike can_install, this applies only the package-manager rule and does not check the folder's
  // write rights.
  if (installed_by_system(executable)) return tavro::Status::Fail(system_package_refusal());
  return tavro::Status::Ok();
}

tavro::Result<std::unique_ptr<Updater>> make_updater(UpdaterConfig config) {
  if (config.endpoint.empty()) return tavro::Error{"no update endpoint is configured"};
  auto key = read_minisign_key(config.public_key);
  if (!key) return key.error();
  auto running = parse_semver(config.running_version);
  if (!running) return tavro::Error{"the running version " + running.error().message};
  return std::unique_ptr<Updater>(new HttpUpdater(std::move(config), *key, std::move(*running)));
}

}  // namespace tavro::updater
