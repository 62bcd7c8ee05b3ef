// vantboot on the host: the bootloader's firmware run against the SoC model.
//
// The model stands where the bootstrap leaves the chip: the NAND dump attached, DRAM as a
// previous run left it (--dram) or cold (all ones), console input waiting on UART0. The
// console goes to standard output; the exit status tells how the run ended (sim::kExit*), and
// --events gets the run-end record with the hand-off words.
#include <cstdio>
#include <cstring>
#include <string>

#include "BldSysCtrl.h"
#include "PwcModel.h"
#include "RunnerOptions.h"
#include "Sim.h"
#include "vantboot_console.h"
#include "vantboot_record.h"

namespace {

constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv)
{
    runner::CommonOptions common;
    std::string dram_path;
    std::string input_path;
    bool suspend_request = false;

    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    parser.text("--dram", &dram_path, "PATH",
                "model DRAM in (when the file exists) and out: tables and boot-mode areas carry over");
    parser.text("--input", &input_path, "PATH", "console input (default: standard input)");
    parser.flag("--suspend-request", &suspend_request, "the power controller asks for suspend-to-RAM");

    std::string error;
    if (!parser.parse(argc, argv, &error)) {
        fprintf(stderr, "vantboot: %s\n%s", error.c_str(), parser.usage("vantboot").c_str());
        return kExitUsage;
    }
    if (common.help) {
        printf("%s", parser.usage("vantboot").c_str());
        printf("Ends: the exit status and the record's kind; \"console-closed\" (status 0) when the\n"
               "console input ended while the shell waited for a key.\n");
        return 0;
    }
    if (!runner::prepare_model(common, &error)) {
        fprintf(stderr, "vantboot: %s\n", error.c_str());
        return kExitUsage;
    }
    FILE* existing = dram_path.empty() ? nullptr : fopen(dram_path.c_str(), "rb");
    if (existing != nullptr) {
        fclose(existing);
        if (!sim::dram_load(dram_path)) {
            fprintf(stderr, "vantboot: cannot load DRAM from %s\n", dram_path.c_str());
            return kExitUsage;
        }
        for (const runner::DramWord& w : common.dram_words) {
            memcpy(sim::dram() + w.addr, &w.value, sizeof(w.value));
        }
    }
    if (suspend_request) {
        sim::pwc::set_suspend_request(true);
    }
    if (!vantboot::attach_console_input(input_path, &error)) {
        fprintf(stderr, "vantboot: %s\n", error.c_str());
        return kExitUsage;
    }
    vantboot::record_hand_off();

    sim::RunEnd end = sim::run([] { BldMain(); });
    fflush(stdout);

    int status = runner::finish_run(common, end);
    if (!dram_path.empty() && !sim::dram_save(dram_path)) {
        fprintf(stderr, "vantboot: cannot write DRAM to %s\n", dram_path.c_str());
        status = sim::kExitModelError;
    }
    return status;
}
