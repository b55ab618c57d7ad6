/*
 * Serializes PcState to JSON through a field table. The table's order is the order of the keys in
 * the written object, and write_pc_state passes the table and the state to json::write_record.
 */
#include "pcclient/pc_state.h"

#include <iterator>

#include "json/record_codec.h"

namespace tavro::pcclient {
namespace {

// The key "auto" is written from is_auto; all other keys match their member names.
constexpr json::Field<PcState> kPcStateFields[] = {
    json::boolean<&PcState::joined>("joined"),
    json::text<&PcState::pc>("pc"),
    json::boolean<&PcState::online>("online"),
    json::text<&PcState::msg>("msg"),
    json::boolean<&PcState::is_auto>("auto"),
    json::text<&PcState::dl>("dl"),
    json::uint<&PcState::dl_done>("dl_done"),
    json::uint<&PcState::dl_total>("dl_total"),
    json::texts<&PcState::queue>("queue"),
    json::uint<&PcState::rev>("rev"),
    json::uint<&PcState::books>("books"),
};
// Only written: the page polls it and never sends it back.
constexpr json::Codec<PcState> kPcState{"struct PcState", kPcStateFields, std::size(kPcStateFields)};

}  // namespace

void write_pc_state(json::Writer& w, const PcState& s) { json::write_record(w, kPcState, s); }

}  // namespace tavro::pcclient
