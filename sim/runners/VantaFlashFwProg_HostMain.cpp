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

#include "FwProgPayload.h"
#include "RunnerOptions.h"
#include "Sim.h"
#include "VantaFlashFwProg_Result.h"

extern "C" int VantaFlashFwProg_FirmwareMain(void);

namespace {

constexpr uint32_t kImageBase = VANTA_FWPROG_LOAD_ADDR;
constexpr uint32_t kPayloadBase = VANTA_FWPROG_PAYLOAD_ADDR;
constexpr uint32_t kPayloadLimit = 0x0abb0000u;           // the translation tables
constexpr uint32_t kResetHandler = kImageBase + 0x100u;  // _VantaResetHandler in the image head
constexpr uint32_t kExitUsage = 2;

void put32(uint32_t addr, uint32_t value)
{
    memcpy(sim::dram() + addr, &value, sizeof(value));
}

// What the loader and the reset code leave in DRAM before main runs.
void prepare_dram(bool have_command, uint32_t command)
{
    static const uint32_t kTrampoline[3] = {0x52800180u, 0xb9400001u, 0xd61f0020u};
    for (uint32_t i = 0; i < 3; i++) {
        put32(4 * i, kTrampoline[i]);
    }
    put32(0xc, kResetHandler);
    put32(kImageBase + 0x40, VANTA_FWPROG_RESULT_ADDR);
    put32(kImageBase + 0x50, VANTA_FWPROG_COMMAND_ADDR);
    if (have_command) {
        put32(VANTA_FWPROG_COMMAND_ADDR + VANTA_FWPROG_COMMAND_WORD_OFFSET, command);
    }
}

bool write_result(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    bool ok = fwrite(sim::dram() + VANTA_FWPROG_RESULT_ADDR, sizeof(VANTA_FWPROG_RESULT_s), 1, f) == 1;
    return (fclose(f) == 0) && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    runner::CommonOptions common;
    std::vector<std::pair<std::string, std::string>> images;
    uint32_t command = 0;
    bool have_command = false;
    std::string result_path;

    runner::OptionParser parser;
    runner::add_common_options(parser, common);
    parser.custom("--image",
                  [&images](const std::string& value) {
                      size_t eq = value.find('=');
                      if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
                          return std::string("expected KEY=PATH, got ") + value;
                      }
                      images.emplace_back(value.substr(0, eq), value.substr(eq + 1));
                      return std::string();
                  },
                  "KEY=PATH", "payload image (header and body); KEY: bst bld pba atf hyp sys dsp rom lnx dtb rfs");
    parser.u32("--command", &command, &have_command, "WORD", "the host's command word (0x7e57: back to USB boot)");
    parser.text("--result", &result_path, "PATH", "write the 96-byte result record here");

    std::string error;
    if (!parser.parse(argc, argv, &error)) {
        fprintf(stderr, "VantaFlashFwProg: %s\n%s", error.c_str(), parser.usage("VantaFlashFwProg").c_str());
        return kExitUsage;
    }
    if (common.help) {
        printf("%s", parser.usage("VantaFlashFwProg").c_str());
        return 0;
    }
    if (!runner::prepare_model(common, &error) ||
        !runner::load_payload(images, kPayloadBase, kPayloadLimit, &error)) {
        fprintf(stderr, "VantaFlashFwProg: %s\n", error.c_str());
        return kExitUsage;
    }
    prepare_dram(have_command, command);

    sim::RunEnd end = sim::run([] { VantaFlashFwProg_FirmwareMain(); });
    fflush(stdout);

    int status = runner::finish_run(common, end);
    if (!result_path.empty() && !write_result(result_path)) {
        fprintf(stderr, "VantaFlashFwProg: cannot write %s\n", result_path.c_str());
        status = sim::kExitModelError;
    }
    return status;
}
