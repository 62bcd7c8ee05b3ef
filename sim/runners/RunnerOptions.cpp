// Option table of the host runners and the model set-up they share.
#include "RunnerOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "NandModel.h"
#include "RctModel.h"

namespace runner {

// Turns a runner's command line into option values, sets the SoC model up from them and writes the
// records when the run is over. Each option is stored as a name, an argument label, a help text
// and a handler that returns an empty string or a message; parse and usage both work from that
// table. A runner registers its options, calls parse_command_line, then prepare_model, runs the
// firmware and ends with finish_run. The handlers keep pointers or references to their targets,
// which must therefore outlive the parsing.
bool parse_number(const std::string& text, uint64_t* value)
{
    // strtoull would accept a sign and turn -1 into the largest value, so signs are refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it, so an old error would look like a
    // failure of this call.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes the base from the prefix: 0x10 is 16, 010 is 8 and 10 is ten.
    unsigned long long v = strtoull(text.c_str(), &end, 0);
    // The whole text must be the number: 12k stops at the k and is refused.
    if (errno != 0 || end == text.c_str() || *end != '\0') {
        return false;
    }
    *value = v;
    return true;
}

void OptionParser::flag(const std::string& name, bool* target, const std::string& help)
{
    // The empty argument label is what tells parse that this option takes no value.
    options_.push_back({name, "", help, [target](const std::string&) {
                            *target = true;
                            return std::string();
                        }});
}

void OptionParser::text(const std::string& name, std::string* target, const std::string& arg, const std::string& help)
{
    options_.push_back({name, arg, help, [target](const std::string& value) {
                            *target = value;
                            return std::string();
                        }});
}

// The given flag tells an option that was left out from one given as 0. It may be null when the
// caller does not need that, and neither target changes on a bad number.
void OptionParser::u32(const std::string& name, uint32_t* target, bool* given, const std::string& arg,
                       const std::string& help)
{
    options_.push_back({name, arg, help, [target, given](const std::string& value) {
                            uint64_t v = 0;
                            if (!parse_number(value, &v) || v > 0xffffffffu) {
                                return std::string("not a 32-bit number: ") + value;
                            }
                            *target = static_cast<uint32_t>(v);
                            if (given != nullptr) {
                                *given = true;
                            }
                            return std::string();
                        }});
}

// Items are appended, so repeating the option extends the list. After a bad item the ones before
// it stay in the target, but parse reports failure.
void OptionParser::u32_list(const std::string& name, std::vector<uint32_t>* target, const std::string& arg,
                            const std::string& help)
{
    options_.push_back({name, arg, help, [target](const std::string& value) {
                            size_t start = 0;
                            // The bound includes the end of the text so that a trailing comma is
                            // noticed: for "3," the second item starts at 2, the size, is empty
                            // and is refused as a number.
                            while (start <= value.size()) {
                                size_t comma = value.find(',', start);
                                std::string item =
                                    value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                                uint64_t v = 0;
                                if (!parse_number(item, &v) || v > 0xffffffffu) {
                                    return std::string("not a 32-bit number: ") + item;
                                }
                                target->push_back(static_cast<uint32_t>(v));
                                if (comma == std::string::npos) {
                                    break;
                                }
                                start = comma + 1;
                            }
                            return std::string();
                        }});
}

// The argument label must not be empty if the handler needs a value, since parse passes an empty
// string to options without one.
void OptionParser::custom(const std::string& name, std::function<std::string(const std::string&)> handler,
                          const std::string& arg, const std::string& help)
{
    options_.push_back({name, arg, help, std::move(handler)});
}

// Handlers run as the words are met, so on failure the options before the bad one have already
// taken effect.
bool OptionParser::parse(int argc, char** argv, std::string* error) const
{
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        std::string value;
        bool inline_value = false;
        // Only the first '=' separates name from value: --image=bst=a.bin gives --image and
        // bst=a.bin.
        size_t eq = word.find('=');
        if (word.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = word.substr(eq + 1);
            word = word.substr(0, eq);
            inline_value = true;
        }
        const Option* option = nullptr;
        // The search does not stop at a match, so the last option added under a name wins.
        for (const Option& o : options_) {
            if (o.name == word) {
                option = &o;
            }
        }
        if (option == nullptr) {
            *error = "unknown option " + std::string(argv[i]);
            return false;
        }
        if (option->arg.empty()) {
            if (inline_value) {
                *error = option->name + " takes no value";
                return false;
            }
        } else if (!inline_value) {
            if (i + 1 >= argc) {
                *error = option->name + " needs " + option->arg;
                return false;
            }
            // The next word is taken as the value whatever it looks like, even if it starts with
            // dashes, and is skipped as an option.
            value = argv[++i];
        }
        std::string problem = option->handler(value);
        if (!problem.empty()) {
            *error = option->name + ": " + problem;
            return false;
        }
    }
    return true;
}

std::string OptionParser::usage(const std::string& program) const
{
    std::string text = "usage: " + program + " [options]\n";
    for (const Option& o : options_) {
        std::string left = "  " + o.name + (o.arg.empty() ? "" : " " + o.arg);
        // Help starts at column 28. "  --program-fail BLOCK[,..]" is 27 characters and still fits
        // with one space; from 28 on, the help moves to the next line.
        if (left.size() < 28) {
            left.resize(28, ' ');
        } else {
            left += "\n" + std::string(28, ' ');
        }
        text += left + o.help + "\n";
    }
    return text;
}

void add_common_options(OptionParser& parser, CommonOptions& options)
{
    parser.text("--nand", &options.nand_path, "PATH", "raw NAND dump (created erased when missing)");
    parser.flag("--usb-boot", &options.usb_boot, "the chip was booted over USB (UsbBoot strap)");
    parser.text("--events", &options.events_path, "PATH", "write the end-of-run record (JSON) here");
    parser.u32_list("--factory-bad", &options.faults.factory_bad, "BLOCK[,..]",
                    "mark blocks factory bad in the dump before the run");
    parser.u32_list("--erase-fail", &options.faults.erase_fail, "BLOCK[,..]", "erases of these blocks fail");
    parser.u32_list("--program-fail", &options.faults.program_fail, "BLOCK[,..]", "page programs in these blocks fail");
    parser.u32_list("--ecc-error", &options.faults.ecc_error, "PAGE[,..]",
                    "reads of these pages report an uncorrectable ECC error");
    parser.u32_list("--corrupt-read", &options.faults.corrupt_read, "PAGE[,..]",
                    "reads of these pages flip a bit that the ECC does not report");
    // The separate power_cut flag is needed because 0 is a real count: the cut then comes during
    // the first erase or program.
    parser.u32("--power-cut-after", &options.faults.power_cut_after, &options.faults.power_cut, "N",
               "the power goes during the N+1th erase or program");
    parser.text("--nand-trace", &options.op_trace_path, "PATH",
                "log every NAND erase (E block) and page program (P page) here, in order");
    parser.text("--cpu-record", &options.cpu_record_path, "PATH",
                "write every system-register write, cache, TLB and barrier operation here, one a line");
    parser.custom(
        "--dram-word",
        [&options](const std::string& value) {
            size_t eq = value.find('=');
            uint64_t addr = 0, word = 0;
            // The test for a missing '=' must come first, as the substr calls rely on eq.
            // Addresses are compared in 64 bits before they are narrowed, and the last one allowed
            // is the final whole word of DRAM.
            if (eq == std::string::npos || !parse_number(value.substr(0, eq), &addr) ||
                !parse_number(value.substr(eq + 1), &word) || word > 0xffffffffu || addr % 4 != 0 ||
                addr > sim::kDramSize - 4) {
                return std::string("expected ADDR=WORD (aligned DRAM address), got ") + value;
            }
            // Only remembered here; prepare_model writes the words once the model has been reset.
            options.dram_words.push_back({static_cast<uint32_t>(addr), static_cast<uint32_t>(word)});
            return std::string();
        },
        "ADDR=WORD", "a 32-bit word in DRAM at the start (left by the boot ROM or a system)");
    parser.flag("--help", &options.help, "show this text");
}

namespace {

// The limit is exclusive: with a limit of 8, item 7 passes and 8 is reported.
bool within(const std::vector<uint32_t>& items, uint32_t limit, const char* what, std::string* error)
{
    for (uint32_t item : items) {
        if (item >= limit) {
            *error = std::string(what) + " " + std::to_string(item) + " is outside the device";
            return false;
        }
    }
    return true;
}

}  // namespace

// False means the program should exit with *status, which is 0 after the help text and kExitUsage
// after an error. On true, *status is left alone. The parser must have been filled with this same
// common object, or help would not be seen.
bool parse_command_line(const OptionParser& parser, const CommonOptions& common, int argc, char** argv,
                        const std::string& program, const std::string& usage_name, const char* help_note, int* status)
{
    std::string error;
    if (!parser.parse(argc, argv, &error)) {
        fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), parser.usage(usage_name).c_str());
        *status = kExitUsage;
        return false;
    }
    // Looked at only after the whole line has parsed, so a bad option beside --help is still an
    // error.
    if (common.help) {
        printf("%s%s", parser.usage(usage_name).c_str(), help_note);
        *status = 0;
        return false;
    }
    return true;
}

bool prepare_model(const CommonOptions& options, std::string* error)
{
    const NandFaults& f = options.faults;
    // All block and page numbers are checked before the model is touched, so a bad one changes
    // nothing.
    if (!within(f.factory_bad, sim::nand::kBlocks, "block", error) ||
        !within(f.erase_fail, sim::nand::kBlocks, "block", error) ||
        !within(f.program_fail, sim::nand::kBlocks, "block", error) ||
        !within(f.ecc_error, sim::nand::kPages, "page", error) ||
        !within(f.corrupt_read, sim::nand::kPages, "page", error)) {
        return false;
    }

    sim::rct::set_strap(options.usb_boot ? sim::rct::kUsbBootBit : 0u);
    sim::reset();
    sim::cpu().record_ops = !options.cpu_record_path.empty();  // a whole run's cache loops: only when asked
    sim::rct::apply_bootstrap_clocks();
    if (options.nand_path.empty()) {
        sim::nand::use_memory();
    } else if (!sim::nand::open_dump(options.nand_path)) {
        *error = "cannot use " + options.nand_path + " as a NAND dump";
        return false;
    }
    // Faults are applied after the NAND backing is chosen, because factory-bad marks go into the
    // dump itself.
    for (uint32_t block : f.factory_bad) {
        sim::nand::mark_factory_bad(block);
    }
    for (uint32_t block : f.erase_fail) {
        sim::nand::inject_erase_failure(block);
    }
    for (uint32_t block : f.program_fail) {
        sim::nand::inject_program_failure(block);
    }
    for (uint32_t page : f.ecc_error) {
        sim::nand::inject_ecc_error(page);
    }
    for (uint32_t page : f.corrupt_read) {
        sim::nand::inject_silent_corruption(page);
    }
    // Tests the flag and not the count, which may be 0.
    if (f.power_cut) {
        sim::nand::set_power_cut_after(f.power_cut_after);
    }
    if (!options.op_trace_path.empty()) {
        // Line-buffered, so the log is complete however the run ends.
        FILE* trace = fopen(options.op_trace_path.c_str(), "w");
        if (trace == nullptr) {
            *error = "cannot write " + options.op_trace_path;
            return false;
        }
        setvbuf(trace, nullptr, _IOLBF, 0);
        // The trace stays open after this function returns, as the NAND model goes on writing to
        // it during the run.
        sim::nand::set_op_trace(trace);
    }
    // Written in command-line order, so the last word given for an address stays. A payload placed
    // after this call overwrites the words it covers.
    for (const DramWord& w : options.dram_words) {
        memcpy(sim::dram() + w.addr, &w.value, sizeof(w.value));
    }
    return true;
}

// end is a copy, so the counters added below reach the record written here but not the caller's
// object.
int finish_run(const CommonOptions& options, sim::RunEnd end)
{
    const sim::nand::Counters& c = sim::nand::counters();
    // The counters have to be added before write_run_end, which saves them with the rest.
    end.words.emplace_back("nand.page_programs", c.page_programs);
    end.words.emplace_back("nand.page_reads", c.page_reads);
    end.words.emplace_back("nand.block_erases", c.block_erases);
    end.words.emplace_back("nand.device_ns", c.device_ns);
    int status = end.exit_status;
    if (!options.events_path.empty() && !sim::write_run_end(options.events_path, end)) {
        fprintf(stderr, "cannot write %s\n", options.events_path.c_str());
        // A requested record that cannot be written turns even a good run into a model error; the
        // other record is still tried.
        status = sim::kExitModelError;
    }
    if (!options.cpu_record_path.empty() && !sim::cpu_record_save(options.cpu_record_path)) {
        fprintf(stderr, "cannot write %s\n", options.cpu_record_path.c_str());
        status = sim::kExitModelError;
    }
    // Tests the run's own status and not the local one, so a failed write is not also reported as
    // an error of the model.
    if (end.exit_status == sim::kExitModelError) {
        fprintf(stderr, "model error: %s\n", end.detail.c_str());
    }
    return status;
}

}  // namespace runner
