// What the scan needs to know of the system instructions the runner serves (ChipSysInstr.cpp).
#ifndef VANTA_SIM_CHIP_SYS_INSTR_H
#define VANTA_SIM_CHIP_SYS_INSTR_H

#include <cstdint>

#include "VantaPort.h"

namespace chip {

// op0:op1:CRn:CRm:op2 of an MRS, MSR or SYS word, in 16 bits.
constexpr uint32_t system_encoding(uint32_t word)
{
    return (word >> 5) & 0xffff;
}

// A register the emulator keeps itself (flags, floating-point control): never served.
bool is_native_register(uint32_t encoding);

// The port's barrier of a DSB SY, DMB SY or ISB word; false for any other word.
bool barrier_of(uint32_t word, VANTA_BARRIER_e* barrier);

}  // namespace chip

#endif
