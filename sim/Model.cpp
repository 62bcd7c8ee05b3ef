// Power-on of the whole model: every part back to its reset state, then the device models
// rejoin the bus through their reset hooks.
#include "Sim.h"
#include "SimInternal.h"

namespace sim {

namespace {

bool g_initialised = false;

std::vector<std::function<void()>>& reset_hooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

}  // namespace

void on_reset(std::function<void()> hook)
{
    reset_hooks().push_back(std::move(hook));
    if (g_initialised) {
        reset_hooks().back()();
    }
}

void reset()
{
    g_initialised = true;
    bus_reset();
    memory_reset();
    clock_reset();
    cpu_reset();
    for (auto& hook : reset_hooks()) {
        hook();
    }
}

void ensure_initialised()
{
    if (!g_initialised) {
        reset();
    }
}

}  // namespace sim
