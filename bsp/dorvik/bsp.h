// Board data of the dorvik board shared by both bare-metal programs.
#ifndef VANTA_BSP_H
#define VANTA_BSP_H

#include "VantaRTSL_GPIO.h"

extern "C" {
// The board's pin groups, handed to VantaRTSL_GpioInit at start-up.
extern const VANTA_GPIO_PIN_GROUP_CONFIG_s GpioPinGrpConfig;
}

#endif
