// vanta_chip_run: a bare-metal AArch64 image of VantaFlashFwProg or vantboot executed on an
// instruction-set emulator against the SoC model, with the host program's options, run-end
// record and exit statuses.
//
// usage: vanta_chip_run ELF [options of the program the image is]
//
// Core 0 runs; the other cores stay in reset. Which program the image is comes from its
// symbols: the programmer's image head (memfwprog_result_address) or the bootloader's BldMain.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ChipCore.h"
#include "ChipElf.h"
#include "FwProgOptions.h"
#include "FwProgPayload.h"
#include "RunnerOptions.h"
#include "Sim.h"
#include "vantboot_options.h"
#include "vantboot_record.h"

namespace {

constexpr uint32_t kRegionAlign = 2048;

void add_chip_options(runner::OptionParser& parser, chip::CoreOptions& options)
{
    parser.custom(
        "--entry-el",
        [&options](const std::string& value) {
            uint64_t v = 0;
            if (!runner::parse_number(value, &v) || v < 1 || v > 3) {
                return std::string("expected 1, 2 or 3, got ") + value;
            }
            options.entry_el = static_cast<unsigned>(v);
            return std::string();
        },
        "N", "the exception level the core enters the image at (1 to 3; default 3)");
    parser.flag("--run-onchip-stub", &options.run_onchip_stub,
                "run the code a jump to on-chip RAM enters (suspend-to-RAM) instead of ending there");
    parser.flag("--stats", &options.stats, "print the instructions executed and their rate to standard error");
}

uint32_t word_at(uint64_t addr)
{
    uint32_t v;
    memcpy(&v, sim::host_ptr(static_cast<uint32_t>(addr), 4), 4);
    return v;
}

void put_word(uint64_t addr, uint32_t v)
{
    memcpy(sim::host_ptr(static_cast<uint32_t>(addr), 4), &v, 4);
}

// The images given on the command line replace the payload built into the image: they are laid
// out as the payload section lays them out, from the first free 2048-byte boundary after
// everything the image occupies (the payload section itself is followed by the data), and the
// bounds words found by symbol point at them. They may span what the image's payload section
// may: from its payload start to its payload limit, as on the host.
bool load_chip_payload(const chip::Elf& elf, const runner::FwProgOptions& options, std::string* error)
{
    if (options.images.empty()) {
        return true;
    }
    uint64_t start = elf.symbol("VANTA_FWPROG_PAYLOAD_ADDR");
    uint64_t limit = elf.symbol("VANTA_FWPROG_PAYLOAD_LIMIT");
    uint32_t capacity = runner::payload_capacity(start, limit);
    if (start == 0 || capacity == 0) {
        *error = "the image has no payload bounds (VANTA_FWPROG_PAYLOAD_ADDR, VANTA_FWPROG_PAYLOAD_LIMIT)";
        return false;
    }
    uint64_t base = (elf.end() + kRegionAlign - 1) / kRegionAlign * kRegionAlign;
    if (base + capacity > sim::kDramSize) {
        *error = "the payload's room after the image leaves DRAM";
        return false;
    }
    std::vector<runner::PayloadBounds> bounds;
    if (!runner::place_payload(options.images, static_cast<uint32_t>(base), capacity, &bounds, error)) {
        return false;
    }
    for (const runner::PayloadBounds& b : bounds) {
        uint64_t begin = elf.symbol("begin_" + b.key + "_image");
        uint64_t end = elf.symbol("end_" + b.key + "_image");
        if (begin == 0 || end == 0) {
            *error = "the image has no bounds words for " + b.key;
            return false;
        }
        put_word(begin, b.begin);
        put_word(end, b.end);
    }
    return true;
}

int run_programmer(const chip::Elf& elf, int argc, char** argv)
{
    runner::CommonOptions common;
    runner::FwProgOptions fwprog;
    chip::CoreOptions core;
    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    runner::add_fwprog_options(parser, fwprog);
    add_chip_options(parser, core);

    int status = 0;
    if (!runner::parse_command_line(parser, common, argc, argv, "vanta_chip_run", "vanta_chip_run VantaFlashFwProg.elf",
                                    "", &status)) {
        return status;
    }
    std::string error;
    if (!runner::prepare_model(common, &error)) {
        fprintf(stderr, "vanta_chip_run: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    chip::load_segments(elf);
    if (!load_chip_payload(elf, fwprog, &error)) {
        fprintf(stderr, "vanta_chip_run: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    // The image head publishes the two mailboxes the host uses.
    uint64_t head = elf.symbol("memfwprog_result_address");
    uint32_t result = word_at(head);
    uint32_t command = word_at(elf.symbol("memfwprog_command_address"));
    runner::put_command_word(fwprog, command);

    sim::RunEnd end = sim::run([&] {
        chip::run_core(elf, core);
    });
    fflush(stdout);

    return runner::finish_fwprog_run(common, fwprog, end, result, "vanta_chip_run");
}

int run_bootloader(const chip::Elf& elf, int argc, char** argv)
{
    runner::CommonOptions common;
    vantboot::Options options;
    chip::CoreOptions core;
    core.main_symbol = "BldMain";
    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    vantboot::add_options(parser, options);
    add_chip_options(parser, core);

    int status = 0;
    if (!runner::parse_command_line(parser, common, argc, argv, "vanta_chip_run", "vanta_chip_run vantboot.elf",
                                    vantboot::help_note(), &status)) {
        return status;
    }
    std::string error;
    if (!runner::prepare_model(common, &error) || !vantboot::prepare(common, options, &error)) {
        fprintf(stderr, "vanta_chip_run: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    chip::load_segments(elf);
    auto* kernel_entry = static_cast<const volatile uint64_t*>(
        sim::host_ptr(static_cast<uint32_t>(elf.symbol("BldKernelEntryAddr")), 8));
    auto* core_release = static_cast<const volatile uint32_t*>(
        sim::host_ptr(static_cast<uint32_t>(elf.symbol("BldCoreReleaseFlag")), 4));
    auto* loaded =
        static_cast<const volatile uint32_t*>(sim::host_ptr(static_cast<uint32_t>(elf.symbol("BldLoadedRegions")), 4));
    vantboot::record_hand_off(kernel_entry, core_release, loaded);

    sim::RunEnd end = sim::run([&] {
        chip::run_core(elf, core);
    });
    fflush(stdout);

    return vantboot::finish(options, runner::finish_run(common, end));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        fprintf(stderr,
                "usage: vanta_chip_run ELF [options]  (ELF: VantaFlashFwProg.elf or vantboot.elf; "
                "ELF --help lists the options)\n");
        return runner::kExitUsage;
    }
    chip::Elf elf;
    std::string error;
    if (!elf.load(argv[1], &error)) {
        fprintf(stderr, "vanta_chip_run: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    // The options follow the ELF: the parser sees them as a program's arguments.
    if (elf.has("memfwprog_result_address") && elf.has("memfwprog_command_address")) {
        return run_programmer(elf, argc - 1, argv + 1);
    }
    if (elf.has("BldMain") && elf.has("BldKernelEntryAddr") && elf.has("BldCoreReleaseFlag") &&
        elf.has("BldLoadedRegions")) {
        return run_bootloader(elf, argc - 1, argv + 1);
    }
    fprintf(stderr, "vanta_chip_run: %s is neither the programmer's nor the bootloader's image\n", argv[1]);
    return runner::kExitUsage;
}
