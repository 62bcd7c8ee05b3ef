// The programmer's payload on the host: the image files laid out in model DRAM where the chip
// image's payload section holds them, and the bounds words the firmware reads.
#ifndef VANTA_SIM_FWPROG_PAYLOAD_H
#define VANTA_SIM_FWPROG_PAYLOAD_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace runner {

struct PayloadBounds {
    std::string key;  // "bst", "bld", ...
    uint32_t begin;   // both 0 for an image not given
    uint32_t end;
};

// Places the files (key, path) in model DRAM from `base` (a 2048-byte boundary) on as the
// payload section does: each region on a 2048-byte boundary, the file, zeros to the next
// 2048-byte boundary and 256 more. Gives the bounds of every slot in the payload's order; images
// not given keep both bounds 0. False with a message for an unknown or repeated key, an
// unreadable file, or a payload that spans more than `capacity` bytes (payload_capacity()).
bool place_payload(const std::vector<std::pair<std::string, std::string>>& images, uint32_t base, uint32_t capacity,
                   std::vector<PayloadBounds>* bounds, std::string* error);

// place_payload, with the bounds stored in the host program's bounds words.
bool load_payload(const std::vector<std::pair<std::string, std::string>>& images, uint32_t base, uint32_t capacity,
                  std::string* error);

// The bytes a payload may span: from the image's payload start (link symbol
// VANTA_FWPROG_PAYLOAD_ADDR) to the first address it must not reach (VANTA_FWPROG_PAYLOAD_LIMIT).
// Both runners hold a payload they are given to it; 0 when the bounds are reversed.
constexpr uint32_t payload_capacity(uint64_t start, uint64_t limit)
{
    return limit > start ? static_cast<uint32_t>(limit - start) : 0;
}

}  // namespace runner

#endif
