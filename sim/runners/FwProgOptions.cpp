// The programmer runners' own options and outputs.
#include "FwProgOptions.h"

#include <cstdio>
#include <cstring>

#include "Sim.h"
#include "VantaFlashFwProg_Result.h"

namespace runner {

// Connects the programmer's options, its command mailbox and its result record to model DRAM.
// Parsing only fills FwProgOptions; put_command_word then needs the model set up and must run
// before the firmware does, and finish_fwprog_run comes after the run, when the record is in DRAM.
void add_fwprog_options(OptionParser& parser, FwProgOptions& options)
{
    parser.custom(
        "--image",
        [&options](const std::string& value) {
            // Splits at the first '=', so a path may itself contain one: bst=a=b.bin gives key bst
            // and path a=b.bin. The key is checked later, by place_payload.
            size_t eq = value.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
                return std::string("expected KEY=PATH, got ") + value;
            }
            options.images.emplace_back(value.substr(0, eq), value.substr(eq + 1));
            return std::string();
        },
        "KEY=PATH", "payload image (header and body); KEY: bst bld pba atf hyp sys dsp rom lnx dtb rfs");
    parser.u32("--command", &options.command, &options.have_command, "WORD",
               "the host's command word (0x7e57: back to USB boot)");
    parser.text("--result", &options.result_path, "PATH", "write the 96-byte result record here");
}

void put_command_word(const FwProgOptions& options, uint32_t mailbox)
{
    if (options.have_command) {
        memcpy(sim::dram() + mailbox + VANTA_FWPROG_COMMAND_WORD_OFFSET, &options.command, sizeof(options.command));
    }
}

namespace {

bool write_result(const std::string& path, uint32_t mailbox)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = fwrite(sim::dram() + mailbox, sizeof(VANTA_FWPROG_RESULT_s), 1, f) == 1;
    // fclose runs even after a failed fwrite, and its own result counts because buffered bytes may
    // fail only then.
    return (fclose(f) == 0) && ok;
}

}  // namespace

int finish_fwprog_run(const CommonOptions& common, const FwProgOptions& options, sim::RunEnd end, uint32_t mailbox,
                      const char* program)
{
    int status = finish_run(common, end);
    // finish_run has already written its own records, so a failure here loses only this file.
    if (!options.result_path.empty() && !write_result(options.result_path, mailbox)) {
        fprintf(stderr, "%s: cannot write %s\n", program, options.result_path.c_str());
        status = sim::kExitModelError;
    }
    return status;
}

}  // namespace runner
