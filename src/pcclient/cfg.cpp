/*
 * Maps Cfg and Parent to and from pc.json through json record codecs: each field table names a
 * member, its key and its kind, and read_record and write_record walk the table in order.
 */
#include "pcclient/cfg.h"

#include "json/reader.h"
#include "json/record_codec.h"
#include "json/writer.h"

namespace tavro::pcclient {
namespace {

constexpr json::Field<Parent> kParentFields[] = {
    json::text<&Parent::ip>("ip"),
    json::uint<&Parent::port>("port"),
    json::text<&Parent::name>("name"),
    json::text<&Parent::token>("token"),
};
// The token may be left out.
constexpr json::Codec<Parent> kParent{"struct Parent", kParentFields, 3};

// parent is null when no PC is joined, and the key auto fills is_auto.
constexpr json::Field<Cfg> kCfgFields[] = {
    json::text<&Cfg::my_id>("my_id"),
    json::optional_record<&Cfg::parent, kParent>("parent"),
    json::boolean<&Cfg::is_auto>("auto"),
};
constexpr json::Codec<Cfg> kCfg{"struct Cfg", kCfgFields, 0};

}  // namespace

Result<Cfg> read_cfg(std::string_view text) {
  json::Reader r(text);
  Cfg cfg;
  if (!json::read_record(r, kCfg, cfg) || !r.finish()) return Error{r.take_error().message};
  return cfg;
}

std::string write_cfg_json(const Cfg& cfg) {
  json::Writer w;
  json::write_record(w, kCfg, cfg);
  return w.take();
}

}  // namespace tavro::pcclient
