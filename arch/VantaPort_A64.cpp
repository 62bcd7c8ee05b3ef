// The platform seam on the chip: the busy-wait loop and the ends of a run. Everything else is
// inline (VantaPortTarget.h); these three stay real functions, which the chip runner finds by
// name.
#include "VantaPort.h"

extern "C" {

void VantaPort_SpinLoop(UINT32 Count)
{
    for (UINT32 i = 0; i < Count; i++) {
        __asm__ volatile("" ::: "memory");
    }
}

void VantaPort_Halt(void)
{
    for (;;) {
        __asm__ volatile("sev\n\twfe" ::: "memory");
    }
}

void VantaPort_Jump([[maybe_unused]] VANTA_JUMP_e Kind, UINTPTR Addr)
{
    typedef void (*Entry_f)(void);
    reinterpret_cast<Entry_f>(Addr)();
    VantaPort_Halt();
}

}  // extern "C"
