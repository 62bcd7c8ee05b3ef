// The bootloader's start-up on core 0 and the board set-up data it brings the chip up with.
#ifndef BLD_SYS_CTRL_H
#define BLD_SYS_CTRL_H

#include "VantaRTSL_UART.h"

extern "C" {
// Console: 115200 baud 8N1, no flow control, the 1 KiB receive ring at its fixed address
// (filled in at start-up).
extern VANTA_UART_CONFIG_s VantaUartConfig;

// Brings the chip up, prints the start-up lines, loads the tables, runs the auto-boot window
// and the boot flow, then the interactive shell for ever.
int BldMain(void);
}

#endif
