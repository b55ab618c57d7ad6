// The iTunes-style tag list ("meta"/"ilst") of an MP4 file: text items,
// the track number, series items, freeform ("----") items and cover art.
//
// Pure functions over the moov data; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "media/mp4_box.h"
#include "media/probed.h"

namespace tavro::media {

// A tag value as UTF-8 (malformed sequences become U+FFFD), trimmed.
std::string box_text(std::span<const std::byte> value);

// The key of a freeform item: the "name" payload after version and flags,
// decoded as box_text does, in Unicode upper case.
std::string box_name_key(std::span<const std::byte> name_payload);

// The "ilst" inside the payload of a "meta" box, which some writers store
// without the version and flags of a full box.
std::optional<BoxRange> find_item_list(std::span<const std::byte> moov, BoxRange meta);

// Applies every item of the list, in file order, to `probed`; takes the
// first cover picture into `picture` when `want_picture` is set.
void apply_item_list(std::span<const std::byte> moov, BoxRange ilst, bool want_picture, Probed& probed,
                     std::optional<Picture>& picture);

}  // namespace tavro::media
