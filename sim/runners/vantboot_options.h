// The bootloader runners' own options and set-up, shared by the host program and the chip
// runner: DRAM carried between runs, console input and the suspend request.
#ifndef VANTBOOT_OPTIONS_H
#define VANTBOOT_OPTIONS_H

#include <string>

#include "RunnerOptions.h"

namespace vantboot {

struct Options {
    std::string dram_path;
    std::string input_path;
    bool suspend_request = false;
};

void add_options(runner::OptionParser& parser, Options& options);

// What the help text says after the options.
const char* help_note();

// After runner::prepare_model: DRAM from --dram (when the file exists; the DRAM words go on
// top), the suspend request and the console input. False with a message.
bool prepare(const runner::CommonOptions& common, const Options& options, std::string* error);

// After runner::finish_run: DRAM to --dram. The exit status, a model error when it cannot be
// written.
int finish(const Options& options, int status);

}  // namespace vantboot

#endif
