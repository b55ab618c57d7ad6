// Cfg and Parent: what this device keeps about its pairing with a PC (its
// own id, the joined PC with the token the PC handed out, and the person's
// `auto` setting), and their file pc.json: one compact JSON object with the
// members "my_id", "parent" (null or an object ip, port, name, token) and
// "auto", in that order.
//
// read_cfg accepts the object form (members in any order, unknown keys
// skipped, a known key met twice refused) and the array form (at most three
// elements, in that order; missing ones take their defaults). A parent is an
// object with "ip", "port" (0 to 65535) and "name" required and "token"
// optional, or an array of three or four elements. Any other shape or kind
// refuses the whole text; white space may surround the value.
//
// Plain values; no thread rules of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace tavro::pcclient {

struct Parent {
  std::string ip;  // the PC's address, as stored when joining
  std::uint16_t port = 0;  // its HTTP port
  std::string name;
  std::string token;  // the credential every request carries; never shown or logged
  bool operator==(const Parent&) const = default;
};

struct Cfg {
  std::string my_id;  // this device toward the PC; 32 lower-case hex digits when made here
  std::optional<Parent> parent;  // present exactly when a PC is joined
  bool is_auto = true;  // "auto": a setting the page keeps here; nothing here acts on it
  bool operator==(const Cfg&) const = default;
};

Result<Cfg> read_cfg(std::string_view text);
std::string write_cfg_json(const Cfg& cfg);

}  // namespace tavro::pcclient
