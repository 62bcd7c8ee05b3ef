// The two RCT counters (RctTimer0 0x254/0x258, RctTimer1 0x494/0x498): they count reference
// ticks (24 per microsecond of model time) while their Ctrl code is 0, hold 0 while it is 1
// (reset) and hold their value while it is 2 (freeze). The boot ROM leaves both in reset.
#include "RctTimerModel.h"

#include "RctModel.h"
#include "Sim.h"

namespace sim {

namespace {

constexpr uint32_t kCounterOffset[2] = {0x254u, 0x494u};
constexpr uint32_t kCtrlOffset[2] = {0x258u, 0x498u};
constexpr uint32_t kCtrlMask = 3u;
constexpr uint32_t kCtrlEnable = 0u;
constexpr uint32_t kCtrlReset = 1u;
constexpr uint32_t kReferenceTicksPerUs = 24u;
// A read of a running counter, or of its control word, is a poll of a slow clock: the model
// skips ahead by this much instead of simulating every iteration of the wait.
constexpr uint64_t kPollSkipNs = 1000u;

struct RctCounter {
    uint32_t ctrl = kCtrlReset;
    uint64_t counted_ns = 0;  // time counted before the last Ctrl change
    uint64_t since_ns = 0;    // time of the last Ctrl change
};

RctCounter g_counter[2];
uint64_t g_ticks_per_us = kReferenceTicksPerUs;

uint32_t ticks(const RctCounter& c)
{
    uint64_t ns = c.counted_ns + ((c.ctrl == kCtrlEnable) ? now_ns() - c.since_ns : 0u);
    return static_cast<uint32_t>(ns * g_ticks_per_us / 1000u);  // a 32-bit counter wraps
}

void set_ctrl(RctCounter& c, uint32_t value)
{
    if (c.ctrl == kCtrlEnable) {
        c.counted_ns += now_ns() - c.since_ns;
    }
    c.ctrl = value & kCtrlMask;
    if (c.ctrl == kCtrlReset) {
        c.counted_ns = 0;
    }
    c.since_ns = now_ns();
}

const bool g_registered = [] {
    on_reset([] {
        g_counter[0] = RctCounter();
        g_counter[1] = RctCounter();
        g_ticks_per_us = kReferenceTicksPerUs;
    });
    for (int i = 0; i < 2; i++) {
        rct::on_read(kCounterOffset[i], [i](uint32_t, uint32_t) {
            if (g_counter[i].ctrl == kCtrlEnable) {
                advance_ns(kPollSkipNs);
            }
            return ticks(g_counter[i]);
        });
        rct::on_read(kCtrlOffset[i], [i](uint32_t, uint32_t stored) {
            // A wait that freezes the counter to read it polls its control word while it runs.
            if (g_counter[i].ctrl == kCtrlEnable) {
                advance_ns(kPollSkipNs);
            }
            return (stored & ~kCtrlMask) | g_counter[i].ctrl;
        });
        rct::on_write(kCtrlOffset[i], [i](uint32_t, uint32_t, uint32_t value) {
            set_ctrl(g_counter[i], value);
        });
    }
    return true;
}();

}  // namespace

namespace rct_timer {

void set_ticks_per_us(uint32_t ticks)
{
    g_ticks_per_us = ticks;
}

}  // namespace rct_timer

}  // namespace sim
