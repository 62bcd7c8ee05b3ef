// GPIO pin groups: 160 pins in five groups of 32. The initialisation applies the board's pin
// table (function, direction, level, mask, pulls, drive strength) and hooks one interrupt
// handler per group.
#ifndef VANTA_RTSL_GPIO_H
#define VANTA_RTSL_GPIO_H

#include "VantaCSL_GPIO.h"
#include "VantaRTSL_GIC.h"

// One group's pin settings; bit p of each word belongs to pin 32 x group + p.
typedef struct {
    UINT32 Function[3];  // bit planes of the 3-bit function selector: 0 GPIO, 1-7 alternate
    UINT32 Direction;    // bit set = output
    UINT32 Mask;
    UINT32 State;  // output levels
    UINT32 PullEnable;
    UINT32 PullSelect;
    UINT32 DriveStrength[2];  // bit planes
} VANTA_GPIO_PIN_GROUP_s;

typedef struct {
    VANTA_GPIO_PIN_GROUP_s PinGroup[VANTA_GPIO_NUM_GROUP];
} VANTA_GPIO_PIN_GROUP_CONFIG_s;

typedef void (*VANTA_GPIO_ISR_f)(UINT32 PinNo);

typedef struct {
    VANTA_GPIO_PIN_GROUP_s Config;  // applied by the initialisation; built-in defaults at load
    UINT16 IntID;
    VANTA_INT_ISR_f pISR;
    VANTA_GPIO_ISR_f GPIO_IsrTable[VANTA_GPIO_PINS_PER_GROUP];
} VANTA_RTSL_GPIO_CTRL_s;

extern "C" {
extern VANTA_RTSL_GPIO_CTRL_s _VantaGPIO_Ctrl[VANTA_GPIO_NUM_GROUP];
extern VANTA_GPIO_ISR_f _VantaGPIO_IsrCallBack;

// Applies pGpioGroupConfig, or the settings held in _VantaGPIO_Ctrl when it is NULL.
void VantaRTSL_GpioInit(const VANTA_GPIO_PIN_GROUP_CONFIG_s* pGpioGroupConfig);

void GPIO_Group0Isr(int IntID);
void GPIO_Group1Isr(int IntID);
void GPIO_Group2Isr(int IntID);
void GPIO_Group3Isr(int IntID);
void GPIO_Group4Isr(int IntID);
// Serves the lowest pending pin of a group.
void GPIO_IntHandler(UINT32 PinGroup);
}

#endif
