// The bootloader runners' own options and set-up.
#include "vantboot_options.h"

#include <cstdio>
#include <cstring>

#include "PwcModel.h"
#include "Sim.h"
#include "vantboot_console.h"

namespace vantboot {

// Gives the bootloader runners their options and the steps around a run. add_options ties the
// switches to an Options object that must outlive parsing. prepare then loads DRAM, sets the
// suspend request and attaches the console, stopping at the first failure, and finish saves DRAM
// afterwards.
void add_options(runner::OptionParser& parser, Options& options)
{
    parser.text("--dram", &options.dram_path, "PATH",
                "model DRAM in (when the file exists) and out: tables and boot-mode areas carry over");
    parser.text("--input", &options.input_path, "PATH", "console input (default: standard input)");
    parser.flag("--suspend-request", &options.suspend_request, "the power controller asks for suspend-to-RAM");
}

const char* help_note()
{
    return "Ends: the exit status and the record's kind; \"console-closed\" (status 0) when the\n"
           "console input ended while the shell waited for a key.\n";
}

bool prepare(const runner::CommonOptions& common, const Options& options, std::string* error)
{
    // A path that cannot be opened counts as a first run: nothing is loaded, yet finish still
    // writes there.
    FILE* existing = options.dram_path.empty() ? nullptr : fopen(options.dram_path.c_str(), "rb");
    if (existing != nullptr) {
        fclose(existing);
        if (!sim::dram_load(options.dram_path)) {
            *error = "cannot load DRAM from " + options.dram_path;
            return false;
        }
        // These words must follow the load, or the file's bytes would replace them.
        for (const runner::DramWord& w : common.dram_words) {
            memcpy(sim::dram() + w.addr, &w.value, sizeof(w.value));
        }
    }
    if (options.suspend_request) {
        sim::pwc::set_suspend_request(true);
    }
    return attach_console_input(options.input_path, error);
}

int finish(const Options& options, int status)
{
    // A failed save overrides the run's own status.
    if (!options.dram_path.empty() && !sim::dram_save(options.dram_path)) {
        fprintf(stderr, "vantboot: cannot write DRAM to %s\n", options.dram_path.c_str());
        return sim::kExitModelError;
    }
    return status;
}

}  // namespace vantboot
