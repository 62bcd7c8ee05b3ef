// Kernel-abstraction stubs and the C library's heap-lock hooks built on them.
#include "VantaKAL.h"
#include "VantaPort.h"

VANTA_KAL_MUTEX_t _VantaNewlibMutex = {};

VANTA_WEAK UINT32 VantaKAL_MutexTake([[maybe_unused]] VANTA_KAL_MUTEX_t* pSem, [[maybe_unused]] UINT32 Timeout)
{
    return 0;
}

VANTA_WEAK UINT32 VantaKAL_MutexGive([[maybe_unused]] VANTA_KAL_MUTEX_t* pSem)
{
    return 0;
}

VANTA_WEAK UINT32 VantaKAL_IsInISR(void)
{
    return 0;
}

// Heap use from an interrupt handler is refused by stopping the core.
static void HeapLockRefuseInIsr(void)
{
    if (VantaKAL_IsInISR() != 0) {
        VantaPort_MaskInterrupts();
        VantaPort_Halt();
    }
}

void __malloc_lock([[maybe_unused]] struct _reent* pReent)
{
    HeapLockRefuseInIsr();
    VantaKAL_MutexTake(&_VantaNewlibMutex, 0xffffffffU);
}

void __malloc_unlock([[maybe_unused]] struct _reent* pReent)
{
    HeapLockRefuseInIsr();
    VantaKAL_MutexGive(&_VantaNewlibMutex);
}
