// The programmer runners' own options and outputs, shared by the host program and the chip
// runner: payload images, the host's command word and the result record.
#ifndef VANTA_SIM_FWPROG_OPTIONS_H
#define VANTA_SIM_FWPROG_OPTIONS_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RunnerOptions.h"

namespace runner {

struct FwProgOptions {
    std::vector<std::pair<std::string, std::string>> images;  // (key, path)
    uint32_t command = 0;
    bool have_command = false;
    std::string result_path;
};

void add_fwprog_options(OptionParser& parser, FwProgOptions& options);

// The command word, when one was given, into the command mailbox at `mailbox` in model DRAM.
void put_command_word(const FwProgOptions& options, uint32_t mailbox);

// After the run: the exit status of finish_run, with the result record held in model DRAM at
// `mailbox` written when asked; a record that cannot be written ("program: cannot write PATH")
// makes the status a model error.
int finish_fwprog_run(const CommonOptions& common, const FwProgOptions& options, sim::RunEnd end, uint32_t mailbox,
                      const char* program);

}  // namespace runner

#endif
