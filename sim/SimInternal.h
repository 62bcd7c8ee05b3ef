// Pieces of the model shared between its own units (not for tests or firmware).
#ifndef VANTA_SIM_INTERNAL_H
#define VANTA_SIM_INTERNAL_H

#include <cstdint>

namespace sim {

void ensure_initialised();
void bus_reset();
uint32_t bus_read32(uint32_t addr);
void bus_write32(uint32_t addr, uint32_t value);
void memory_reset();
void clock_reset();
void cpu_reset();
void* addr_to_host(uintptr_t addr);
uint32_t host_to_addr(const volatile void* p);

}  // namespace sim

#endif
