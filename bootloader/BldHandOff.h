// The hand-off to the next stage: to ARM Trusted Firmware through the two scratchpad words, or
// straight to the image with the other cores released to it.
#ifndef BLD_HAND_OFF_H
#define BLD_HAND_OFF_H

#include "VantaType.h"

#define BLD_CORE_RELEASE_MAGIC 0xA5U

extern "C" {
// The chosen image's address; cores 1 to 3 jump to its low 32 bits once released.
extern UINT64 BldKernelEntryAddr;
// 0xDEADBEAF at load; BLD_CORE_RELEASE_MAGIC releases cores 1 to 3.
extern volatile UINT32 BldCoreReleaseFlag;

// Cores 1 to 3 after their reset code: translation registers, the wait for the release word,
// MMU on and the jump to the published image address. Never returns.
__attribute__((noreturn)) void BldSecondaryCoreEntry(void);

// Scratchpad words 0 and image address + 1, caches cleaned, MMU off, jump to AtfAddr.
__attribute__((noreturn)) void BldEnterAtf(UINT32 AtfAddr);
// Publishes BldKernelEntryAddr (as a virtual address), releases the other cores and jumps there.
__attribute__((noreturn)) void BldEnterImage(void);
}

#endif
