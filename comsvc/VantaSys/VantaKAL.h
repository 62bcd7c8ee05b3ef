// Kernel-abstraction calls. The bare-metal programs run without a kernel: the defaults are
// weak stubs that report success, and a kernel that provides real ones replaces them.
#ifndef VANTA_KAL_H
#define VANTA_KAL_H

#include "VantaType.h"

typedef struct {
    UINT32 Opaque[8];
} VANTA_KAL_MUTEX_t;

extern "C" {
extern VANTA_KAL_MUTEX_t _VantaNewlibMutex;

UINT32 VantaKAL_MutexTake(VANTA_KAL_MUTEX_t* pSem, UINT32 Timeout);
UINT32 VantaKAL_MutexGive(VANTA_KAL_MUTEX_t* pSem);
UINT32 VantaKAL_IsInISR(void);

struct _reent;
void __malloc_lock(struct _reent* pReent);
void __malloc_unlock(struct _reent* pReent);
}

#endif
