// Fixed RAM layout of the bootloader: its image at 0x10000000, the translation tables, the four
// core stacks, the shell and programming buffers and the BSS (the linker script places the BSS
// at BLD_BSS_START and checks that it ends below BLD_RESERVED_END).
#ifndef BLD_RAM_LAYOUT_H
#define BLD_RAM_LAYOUT_H

#include "VantaFlashFwProg_LoadRange.h"
#include "VantaType.h"

#define BLD_IMAGE_BASE VANTA_BLD_MEM_BASE
#define BLD_PAGE_TABLE_ADDR 0x10060000U  // 0x10060000 - 0x10864fff
#define BLD_STACK_BASE 0x10870000U       // four 8 KiB stacks, core 0 on top
#define BLD_STACK_SIZE 0x2000U
#define BLD_SHELL_LINE_BUF_ADDR 0x10878000U  // 1 KiB
#define BLD_SHELL_LINE_BUF_SIZE 1024U
#define BLD_PROG_CHK_BUF_ADDR 0x10878400U  // 2 KiB read-back page
#define BLD_PROG_CHK_BUF_SIZE 2048U
#define BLD_UART_PRINT_BUF_ADDR 0x10878c00U  // 512 bytes
#define BLD_UART_PRINT_BUF_SIZE 512U
#define BLD_UART_RX_RING_BUF_ADDR 0x10878e00U  // 1024 bytes
#define BLD_UART_RX_RING_BUF_SIZE 1024U
#define BLD_BSS_START 0x10879200U
// Everything the running bootloader owns lies in [BLD_IMAGE_BASE, BLD_RESERVED_END); no load
// may touch it (the load-range rule of FlashFwProg_CheckLoadSet).
#define BLD_RESERVED_END VANTA_BLD_MEM_END

// DRAM as the bootloader maps it.
#define BLD_DRAM_SIZE 0x40000000U

#define BLD_NUM_CORE 4

extern "C" {
// Stack tops indexed by core number; the reset code loads SP from here.
extern const UINT64 _pVantaHwStack[BLD_NUM_CORE];

// 1 when [Addr, Addr + Size) lies inside DRAM, else 0.
int BldIsDramRange(UINT64 Addr, UINT64 Size);
}

#endif
