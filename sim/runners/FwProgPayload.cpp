// Host layout of the programmer's payload.
#include "FwProgPayload.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "Sim.h"
#include "VantaFlashFwProg_Payload.h"

// The bounds words, as the chip image's payload section defines them.
extern "C" {
// Lays the given image files out in model DRAM and reports where each region begins and ends.
// place_payload first matches the files to slots, then walks the slots in table order with a
// cursor that only moves forward, so the order on the command line does not matter. load_payload
// runs it and copies the bounds into the words defined here; the chip runner calls place_payload
// itself and stores the bounds by symbol.
UINT32 begin_bst_image, end_bst_image;
UINT32 begin_bld_image, end_bld_image;
UINT32 begin_pba_image, end_pba_image;
UINT32 begin_atf_image, end_atf_image;
UINT32 begin_hyp_image, end_hyp_image;
UINT32 begin_sys_image, end_sys_image;
UINT32 begin_dsp_image, end_dsp_image;
UINT32 begin_rom_image, end_rom_image;
UINT32 begin_lnx_image, end_lnx_image;
UINT32 begin_dtb_image, end_dtb_image;
UINT32 begin_rfs_image, end_rfs_image;
}

namespace runner {

namespace {

constexpr uint32_t kRegionAlign = 2048;
constexpr uint32_t kRegionTail = 256;

struct Slot {
    const char* key;
    UINT32* begin;
    UINT32* end;
};

// The order of this table is the order of the regions in DRAM and of the entries in the bounds
// vector.
const Slot kSlots[] = {
    {"bst", &begin_bst_image, &end_bst_image}, {"bld", &begin_bld_image, &end_bld_image},
    {"pba", &begin_pba_image, &end_pba_image}, {"atf", &begin_atf_image, &end_atf_image},
    {"hyp", &begin_hyp_image, &end_hyp_image}, {"sys", &begin_sys_image, &end_sys_image},
    {"dsp", &begin_dsp_image, &end_dsp_image}, {"rom", &begin_rom_image, &end_rom_image},
    {"lnx", &begin_lnx_image, &end_lnx_image}, {"dtb", &begin_dtb_image, &end_dtb_image},
    {"rfs", &begin_rfs_image, &end_rfs_image},
};
constexpr size_t kNumSlots = sizeof(kSlots) / sizeof(kSlots[0]);

uint64_t align_up(uint64_t value)
{
    // Rounds up to a multiple of 2048: 2048 stays 2048, 2049 becomes 4096.
    return (value + kRegionAlign - 1) / kRegionAlign * kRegionAlign;
}

// The size of an open file; false when it cannot be measured.
bool file_size(FILE* f, uint64_t* size)
{
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) {
        return false;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

}  // namespace

bool place_payload(const std::vector<std::pair<std::string, std::string>>& images, uint32_t base, uint32_t capacity,
                   std::vector<PayloadBounds>* bounds, std::string* error)
{
    // Indexed like kSlots; null means the image was not given. The pointers refer into images,
    // which is not changed here.
    const std::string* paths[kNumSlots] = {};
    for (const auto& image : images) {
        size_t i = 0;
        while (i < kNumSlots && image.first != kSlots[i].key) {
            i++;
        }
        if (i == kNumSlots) {
            *error = "unknown image " + image.first;
            return false;
        }
        if (paths[i] != nullptr) {
            *error = "image " + image.first + " given twice";
            return false;
        }
        paths[i] = &image.second;
    }

    bounds->clear();
    uint64_t cursor = base;
    for (size_t i = 0; i < kNumSlots; i++) {
        // An entry is pushed for absent images too, so that bounds and kSlots share their indexes.
        bounds->push_back(PayloadBounds{kSlots[i].key, 0, 0});
        if (paths[i] == nullptr) {
            continue;
        }
        // The image goes straight into its region: one read of its own size, no copy.
        FILE* f = fopen(paths[i]->c_str(), "rb");
        uint64_t size = 0;
        if (f == nullptr || !file_size(f, &size)) {
            if (f != nullptr) {
                fclose(f);
            }
            *error = "cannot read " + *paths[i];
            return false;
        }
        uint64_t begin = align_up(cursor);
        // With begin 4096 and a 3000-byte file, 7096 rounds up to 8192 and the tail makes end
        // 8448. The next region then starts at 10240.
        uint64_t end = align_up(begin + size) + kRegionTail;
        // Checked in 64 bits before any byte of this region is written, so a huge file cannot wrap
        // round the test.
        if (end - base > capacity) {
            fclose(f);
            *error = "the payload does not fit in its " + std::to_string(capacity) + " bytes";
            return false;
        }
        // The kernel fills the region, so it is made present first.
        uint8_t* region =
            static_cast<uint8_t*>(sim::host_ptr(static_cast<uint32_t>(cursor), static_cast<uint32_t>(end - cursor)));
        uint8_t* body = region + (begin - cursor);
        memset(region, 0, begin - cursor);  // the gap before the region is zeros
        // The read must give exactly the measured size and then end of file, which catches a file
        // that shrank or grew after it was measured.
        bool ok = fread(body, 1, size, f) == size && fgetc(f) == EOF;
        fclose(f);
        if (!ok) {
            *error = "cannot read " + *paths[i];
            return false;
        }
        memset(body + size, 0, end - begin - size);  // and so is its tail
        bounds->back().begin = static_cast<uint32_t>(begin);
        bounds->back().end = static_cast<uint32_t>(end);
        cursor = end;
    }
    return true;
}

bool load_payload(const std::vector<std::pair<std::string, std::string>>& images, uint32_t base, uint32_t capacity,
                  std::string* error)
{
    std::vector<PayloadBounds> bounds;
    if (!place_payload(images, base, capacity, &bounds, error)) {
        return false;
    }
    // Reached only when every image was placed: on failure the words keep their old values, though
    // DRAM may already hold some regions.
    for (size_t i = 0; i < kNumSlots; i++) {
        *kSlots[i].begin = bounds[i].begin;
        *kSlots[i].end = bounds[i].end;
    }
    return true;
}

}  // namespace runner
