// Interrupt controller driver: the handler table, line configuration and enables. No core ever
// unmasks interrupts, so the table records what is hooked and every device is polled.
#ifndef VANTA_RTSL_GIC_H
#define VANTA_RTSL_GIC_H

#include "VantaCSL_GIC.h"

typedef void (*VANTA_INT_ISR_f)(int IntID);

typedef struct {
    VANTA_INT_SENSE_e IntSense;
    VANTA_INT_TYPE_e IntType;
    UINT8 TargetCore;  // bit mask of target CPU interfaces, 1 = core 0
    VANTA_INT_ISR_f IsrEntry;
} VANTA_INT_CONFIG_s;

typedef struct {
    VANTA_INT_CONFIG_s Config;  // IsrEntry is not filled
    UINT32 IntEnable;
} VANTA_INT_INFO_s;

extern "C" {
extern VANTA_INT_ISR_f _VantaGIC_IsrTable[VANTA_NUM_INTERRUPT];

int VantaRTSL_GicIsrHook(VANTA_INT_ID_e IntID, const VANTA_INT_CONFIG_s* pIntConfig);
int VantaRTSL_GicIntEnable(VANTA_INT_ID_e IntID);
int VantaRTSL_GicIntDisable(VANTA_INT_ID_e IntID);
int VantaRTSL_GicGetIntInfo(VANTA_INT_ID_e IntID, VANTA_INT_INFO_s* pIntInfo);
void VantaRTSL_GicIntGlobalDisable(void);
void VantaRTSL_GicIntGlobalEnable(void);
VANTA_INT_ISR_f VantaRTSL_GicGetISR(VANTA_INT_ID_e IntID);
int VantaRTSL_GicSetISR(VANTA_INT_ID_e IntID, VANTA_INT_ISR_f pISR);
}

#endif
