// Options of the RCT counter model (sim/RctTimerModel.cpp).
#ifndef VANTA_SIM_RCT_TIMER_MODEL_H
#define VANTA_SIM_RCT_TIMER_MODEL_H

#include <cstdint>

namespace sim {
namespace rct_timer {

// Ticks the counters count per microsecond of model time: 24 (the 24 MHz reference) at
// power-on. A faster rate lets a test reach large counts without simulating every poll.
void set_ticks_per_us(uint32_t ticks);

}  // namespace rct_timer
}  // namespace sim

#endif
