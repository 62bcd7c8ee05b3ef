// vantboot on the host: the bootloader's firmware run against the SoC model.
//
// The model stands where the bootstrap leaves the chip: the NAND dump attached, DRAM as a
// previous run left it (--dram) or cold (all ones), console input waiting on UART0. The
// console goes to standard output; the exit status tells how the run ended (sim::kExit*), and
// --events gets the run-end record with the hand-off words.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BldBoot.h"
#include "BldHandOff.h"
#include "BldRamLayout.h"
#include "BldSysCtrl.h"
#include "RunnerOptions.h"
#include "Sim.h"
#include "host_file.h"
#include "vantboot_options.h"
#include "vantboot_record.h"

namespace {

// The chip's DRAM holds the bootloader's image at its link address; the host program's code
// is elsewhere, so the chip image's bytes are placed there when given (up to its tables).
bool place_own_image(const std::string& path, std::string* error)
{
    if (path.empty()) {
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!host_file::read_file(path, &bytes)) {
        *error = "cannot read " + path;
        return false;
    }
    if (bytes.size() > BLD_PAGE_TABLE_ADDR - BLD_IMAGE_BASE) {
        *error = path + " does not fit below the bootloader's translation tables";
        return false;
    }
    memcpy(sim::host_ptr(BLD_IMAGE_BASE, static_cast<uint32_t>(bytes.size())), bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    runner::CommonOptions common;
    vantboot::Options options;

    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    vantboot::add_options(parser, options);
    std::string own_image;
    parser.text("--own-image", &own_image, "PATH",
                "the bootloader's chip image (vantboot.bin), placed in model DRAM at its link address as on the chip");

    int status = 0;
    if (!runner::parse_command_line(parser, common, argc, argv, "vantboot", "vantboot", vantboot::help_note(),
                                    &status)) {
        return status;
    }
    std::string error;
    if (!runner::prepare_model(common, &error) || !vantboot::prepare(common, options, &error) ||
        !place_own_image(own_image, &error)) {
        fprintf(stderr, "vantboot: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    vantboot::record_hand_off(&BldKernelEntryAddr, &BldCoreReleaseFlag, &BldLoadedRegions);

    sim::RunEnd end = sim::run([] {
        BldMain();
    });
    fflush(stdout);

    return vantboot::finish(options, runner::finish_run(common, end));
}
