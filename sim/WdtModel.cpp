// Watchdog model (0xe800c000): writing the restart code to Restart reloads the counter from
// Reload; every other register is plain storage. The counter does not run.
#include "Sim.h"
#include "VantaCSL_WDT.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0xe800c000u;
constexpr uint32_t kCurCounter = 0x00u;
constexpr uint32_t kReload = 0x04u;
constexpr uint32_t kRestart = 0x08u;

class Watchdog : public RegisterFile {
public:
    Watchdog() : RegisterFile(0x1000) {}

    void write32(uint32_t offset, uint32_t value) override
    {
        RegisterFile::write32(offset, value);
        if (offset == kRestart && value == VANTA_WDT_RESTART_CODE) {
            set(kCurCounter, get(kReload));
        }
    }
};

Watchdog* g_wdt = nullptr;

const bool g_registered = (on_reset([] {
                               delete g_wdt;
                               g_wdt = new Watchdog();
                               map_device(kBase, 0x1000, g_wdt);
                           }),
                           true);

}  // namespace

}  // namespace sim
