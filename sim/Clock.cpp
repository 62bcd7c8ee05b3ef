// The deterministic model clock.
#include "Sim.h"
#include "SimInternal.h"

namespace sim {

namespace {
uint64_t g_now_ns = 0;
}

uint64_t now_ns()
{
    return g_now_ns;
}

void advance_ns(uint64_t ns)
{
    g_now_ns += ns;
}

void clock_reset()
{
    g_now_ns = 0;
}

}  // namespace sim
