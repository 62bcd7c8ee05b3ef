// The flash programmer's board-level control: bring-up, the programming run and its console.
#ifndef VANTA_FLASH_FWPROG_USER_SYS_CTRL_H
#define VANTA_FLASH_FWPROG_USER_SYS_CTRL_H

#include "VantaRTSL_UART.h"
#include "VantaType.h"

#define VANTA_FWPROG_PRINT_BUF_SIZE 512U
#define VANTA_FWPROG_RX_RING_BUF_SIZE 1024U

extern "C" {
// The programmer's console: UART0 at 115200 baud 8N1 and the formatted-output buffer.
extern VANTA_UART_CONFIG_s VantaUartConfig;
extern char VantaUartPrintBuf[VANTA_FWPROG_PRINT_BUF_SIZE];
extern UINT8 VantaUartRxRingBuf[VANTA_FWPROG_RX_RING_BUF_SIZE];

int main(void);
// 0 when the NAND device can be used (also when its tables could not be loaded or created),
// -1 when the controller or the device record fails.
int VantaFlashFwProg_DeviceInit(void);
void FlashFwProg_TaskEntry(void);
}

#endif
