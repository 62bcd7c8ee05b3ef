// vantboot on the host: the bootloader's firmware run against the SoC model.
//
// The model stands where the bootstrap leaves the chip: the NAND dump attached, DRAM as a
// previous run left it (--dram) or cold (all ones), console input waiting on UART0. The
// console goes to standard output; the exit status tells how the run ended (sim::kExit*), and
// --events gets the run-end record with the hand-off words.
#include <cstdio>
#include <string>

#include "BldHandOff.h"
#include "BldSysCtrl.h"
#include "RunnerOptions.h"
#include "Sim.h"
#include "vantboot_options.h"
#include "vantboot_record.h"


int main(int argc, char** argv)
{
    runner::CommonOptions common;
    vantboot::Options options;

    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    vantboot::add_options(parser, options);

    int status = 0;
    if (!runner::parse_command_line(parser, common, argc, argv, "vantboot", "vantboot", vantboot::help_note(),
                                    &status)) {
        return status;
    }
    std::string error;
    if (!runner::prepare_model(common, &error) || !vantboot::prepare(common, options, &error)) {
        fprintf(stderr, "vantboot: %s\n", error.c_str());
        return runner::kExitUsage;
    }
    vantboot::record_hand_off(&BldKernelEntryAddr, &BldCoreReleaseFlag);

    sim::RunEnd end = sim::run([] { BldMain(); });
    fflush(stdout);

    return vantboot::finish(options, runner::finish_run(common, end));
}
