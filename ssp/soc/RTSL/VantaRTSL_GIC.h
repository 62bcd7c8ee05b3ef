// Interrupt controller driver: the handler table, line configuration and enables. No core ever
// unmasks interrupts, so the table records what is hooked and every device is polled.
#ifndef VANTA_RTSL_GIC_H
#define VANTA_RTSL_GIC_H

#include "VantaType.h"

typedef UINT8 VANTA_INT_ID_e;  // 0-15 SGI, 16-31 PPI, 32-127 SPI

enum {
    VANTA_INT_SPI_ID32_TIMER0 = 32,
    VANTA_INT_SPI_ID33_TIMER1 = 33,
    VANTA_INT_SPI_ID34_TIMER2 = 34,
    VANTA_INT_SPI_ID35_TIMER3 = 35,
    VANTA_INT_SPI_ID36_TIMER4 = 36,
    VANTA_INT_SPI_ID37_TIMER5 = 37,
    VANTA_INT_SPI_ID38_TIMER6 = 38,
    VANTA_INT_SPI_ID60_GPIO4 = 60,
    VANTA_INT_SPI_ID81_GPIO3 = 81,
    VANTA_INT_SPI_ID82_GPIO2 = 82,
    VANTA_INT_SPI_ID83_GPIO1 = 83,
    VANTA_INT_SPI_ID84_GPIO0 = 84,
    VANTA_INT_SPI_ID93_UART0 = 93,
    VANTA_INT_SPI_ID95_TIMER7 = 95,
    VANTA_INT_SPI_ID102_FDMA = 102,
    VANTA_INT_SPI_ID104_FIO_CMD = 104,
    VANTA_INT_SPI_ID105_FIO_DMA = 105,
    VANTA_INT_SPI_ID106_SDXC = 106,
    VANTA_INT_SPI_ID107_SD = 107,
    VANTA_INT_SPI_ID108_SPI_NOR = 108,
    VANTA_INT_SPI_ID112_UART1 = 112,
    VANTA_INT_SPI_ID125_UART2 = 125,
    VANTA_NUM_INTERRUPT = 128
};

typedef UINT8 VANTA_INT_SENSE_e;
enum { VANTA_INT_HIGH_LEVEL_TRIGGER = 0, VANTA_INT_RISING_EDGE_TRIGGER = 1 };

typedef UINT8 VANTA_INT_TYPE_e;
enum { VANTA_INT_IRQ = 0, VANTA_INT_FIQ = 1 };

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
