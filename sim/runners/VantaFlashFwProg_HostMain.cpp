// VantaFlashFwProg on the host: the programmer's firmware run against the SoC model.
//
// It does what the chip's loader and reset code do before `main`: the payload images go into
// model DRAM where the image's payload section holds them, the image head publishes the
// mailbox addresses, the trampoline is written at physical 0 and the host's command word is
// placed in the command mailbox. The console goes to standard output; the exit status tells
// how the run ended (sim::kExit*).
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FwProgOptions.h"
#include "FwProgPayload.h"
#include "RunnerOptions.h"
#include "Sim.h"
#include "VantaFlashFwProg_Result.h"

// The firmware's own main, which this program's link renames: --wrap=main makes the C
// library's start-up enter __wrap_main below and leaves the firmware's main as __real_main.
extern "C" int __real_main(void);

namespace {

constexpr uint32_t kImageBase = VANTA_FWPROG_LOAD_ADDR;
constexpr uint32_t kPayloadBase = VANTA_FWPROG_PAYLOAD_ADDR;
constexpr uint32_t kPayloadCapacity = runner::payload_capacity(VANTA_FWPROG_PAYLOAD_ADDR, VANTA_FWPROG_PAYLOAD_LIMIT);
constexpr uint32_t kResetHandler = kImageBase + 0x100u;  // _VantaResetHandler in the image head

void put32(uint32_t addr, uint32_t value)
{
    memcpy(sim::dram() + addr, &value, sizeof(value));
}

// What the loader and the reset code leave in DRAM before main runs.
void prepare_dram(const runner::FwProgOptions& options)
{
    static const uint32_t kTrampoline[3] = {0x52800180u, 0xb9400001u, 0xd61f0020u};
    for (uint32_t i = 0; i < 3; i++) {
        put32(4 * i, kTrampoline[i]);
    }
    put32(0xc, kResetHandler);
    put32(kImageBase + 0x40, VANTA_FWPROG_RESULT_ADDR);
    put32(kImageBase + 0x50, VANTA_FWPROG_COMMAND_ADDR);
    runner::put_command_word(options, VANTA_FWPROG_COMMAND_ADDR);
}

}  // namespace

extern "C" int __wrap_main(int argc, char** argv)
{
    runner::CommonOptions common;
    runner::FwProgOptions fwprog;

    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    runner::add_fwprog_options(parser, fwprog);

    int status = 0;
    if (!runner::parse_command_line(parser, common, argc, argv, "VantaFlashFwProg", "VantaFlashFwProg", "", &status)) {
        return status;
    }
    std::string error;
    if (!runner::prepare_model(common, &error) ||
        !runner::load_payload(fwprog.images, kPayloadBase, kPayloadCapacity, &error)) {
        fprintf(stderr, "VantaFlashFwProg: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    prepare_dram(fwprog);

    sim::RunEnd end = sim::run([] {
        __real_main();
    });
    fflush(stdout);

    return runner::finish_fwprog_run(common, fwprog, end, VANTA_FWPROG_RESULT_ADDR, "VantaFlashFwProg");
}
