// Command-line options of the host runners and the model set-up they share: the NAND dump,
// the USB-boot strap, the NAND fault injection and the end-of-run record.
#ifndef VANTA_SIM_RUNNER_OPTIONS_H
#define VANTA_SIM_RUNNER_OPTIONS_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Sim.h"

namespace runner {

// A table of options, each "--name" alone or followed by one value.
class OptionParser {
public:
    void flag(const std::string& name, bool* target, const std::string& help);
    void text(const std::string& name, std::string* target, const std::string& arg, const std::string& help);
    void u32(const std::string& name, uint32_t* target, bool* given, const std::string& arg, const std::string& help);
    // Repeatable; each value may also be a comma-separated list.
    void u32_list(const std::string& name, std::vector<uint32_t>* target, const std::string& arg,
                  const std::string& help);
    // Any other option with a value, handed to a function that returns an error text or "".
    void custom(const std::string& name, std::function<std::string(const std::string&)> handler, const std::string& arg,
                const std::string& help);

    // False with a message in *error for an unknown option, a missing or malformed value, or a
    // positional argument.
    bool parse(int argc, char** argv, std::string* error) const;
    std::string usage(const std::string& program) const;

private:
    struct Option {
        std::string name;
        std::string arg;  // empty for a flag
        std::string help;
        std::function<std::string(const std::string&)> handler;
    };
    std::vector<Option> options_;
};

// Parses a whole unsigned number (decimal, 0x hex or 0 octal); false when it is not one or
// does not fit 64 bits.
bool parse_number(const std::string& text, uint64_t* value);

struct NandFaults {
    std::vector<uint32_t> factory_bad;   // blocks marked bad in the dump before the run
    std::vector<uint32_t> erase_fail;    // blocks whose erases fail
    std::vector<uint32_t> program_fail;  // blocks whose page programs fail
    std::vector<uint32_t> ecc_error;     // pages whose reads report an uncorrectable error
    std::vector<uint32_t> corrupt_read;  // pages whose reads flip a bit and report no error
    uint32_t power_cut_after = 0;
    bool power_cut = false;
};

struct DramWord {
    uint32_t addr;
    uint32_t value;
};

struct CommonOptions {
    std::string nand_path;        // raw dump; empty: an erased array in memory
    std::string events_path;      // end-of-run record (JSON)
    std::string op_trace_path;    // log of the NAND erases and programs
    std::string cpu_record_path;  // the CPU record: system-register writes, cache/TLB operations, barriers
    bool usb_boot = false;
    NandFaults faults;
    std::vector<DramWord> dram_words;  // left in DRAM by earlier code (the boot ROM, a system)
    bool help = false;
};

void add_common_options(OptionParser& parser, CommonOptions& options);

// The exit status of a run that cannot start: bad options, or a model that cannot be set up.
constexpr int kExitUsage = 2;

// Parses the command line into the parser's options. False when the run does not go on, with
// its exit status in *status: after an error (printed as "program: error" with the usage of
// usage_name, kExitUsage) or --help (the usage and help_note printed, 0).
bool parse_command_line(const OptionParser& parser, const CommonOptions& common, int argc, char** argv,
                        const std::string& program, const std::string& usage_name, const char* help_note, int* status);

// Powers the model on as the options ask: strap, dump, faults, DRAM words. False with a message when the
// dump cannot be used or a block or page is outside the device.
bool prepare_model(const CommonOptions& options, std::string* error);

// After the run: writes the end-of-run record (with the NAND operation counters and device
// time as words "nand.*") and the CPU record when asked, flushes the dump, and gives the exit
// status.
int finish_run(const CommonOptions& options, sim::RunEnd end);

}  // namespace runner

#endif
