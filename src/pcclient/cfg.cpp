#include "pcclient/cfg.h"

#include <array>

#include "json/reader.h"
#include "json/record_reader.h"
#include "json/writer.h"

namespace tavro::pcclient {
namespace {

constexpr std::array<std::string_view, 3> kCfgFields = {"my_id", "parent", "auto"};
constexpr std::array<std::string_view, 4> kParentFields = {"ip", "port", "name", "token"};

constexpr json::RecordShape kCfgShape{"struct Cfg", "struct Cfg with 3 elements", kCfgFields, 0};
constexpr json::RecordShape kParentShape{"struct Parent", "struct Parent with 4 elements", kParentFields, 3};

bool read_parent(json::Reader& r, std::optional<Parent>& out) {
  if (r.take_null()) {
    out.reset();
    return true;
  }
  if (r.failed()) return false;
  Parent p;
  bool ok = json::read_record(r, kParentShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(p.ip);
      case 1: {
        std::uint64_t port = 0;
        if (!r.read_uint(port, UINT16_MAX, "u16")) return false;
        p.port = static_cast<std::uint16_t>(port);
        return true;
      }
      case 2: return r.read_string(p.name);
      default: return r.read_string(p.token);
    }
  });
  if (!ok) return false;
  out = std::move(p);
  return true;
}

}  // namespace

Result<Cfg> read_cfg(std::string_view text) {
  json::Reader r(text);
  Cfg cfg;
  bool ok = json::read_record(r, kCfgShape, [&](std::size_t i) {
    switch (i) {
      case 0: return r.read_string(cfg.my_id);
      case 1: return read_parent(r, cfg.parent);
      default: return r.read_bool(cfg.is_auto);
    }
  });
  if (!ok || !r.finish()) return Error{r.take_error().message};
  return cfg;
}

std::string write_cfg_json(const Cfg& cfg) {
  json::Writer w;
  w.begin_object();
  w.key("my_id");
  w.string(cfg.my_id);
  w.key("parent");
  if (cfg.parent) {
    w.begin_object();
    w.key("ip");
    w.string(cfg.parent->ip);
    w.key("port");
    w.uint(cfg.parent->port);
    w.key("name");
    w.string(cfg.parent->name);
    w.key("token");
    w.string(cfg.parent->token);
    w.end_object();
  } else {
    w.null();
  }
  w.key("auto");
  w.boolean(cfg.is_auto);
  w.end_object();
  return w.take();
}

}  // namespace tavro::pcclient
