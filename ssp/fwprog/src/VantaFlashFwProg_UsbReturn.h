// The end of a programming run after a USB boot: back into the boot ROM's USB download code
// when the host's command word asks for it, else a soft reset.
#ifndef VANTA_FLASH_FWPROG_USB_RETURN_H
#define VANTA_FLASH_FWPROG_USB_RETURN_H

#include "VantaType.h"

#define VANTA_FWPROG_USB_STUB_FLAG_ADDR 0xffffcU  // holds VANTA_FWPROG_USB_STUB_ADDR when that entry is to be used
#define VANTA_FWPROG_USB_STUB_ADDR 0x07000000U
#define VANTA_FWPROG_USB_SCAN_END 0x400U          // the boot ROM's code is searched in 0 .. 0x3ff
#define VANTA_FWPROG_USB_ENTRY_WORD0 0xd508711fU  // IC IALLUIS
#define VANTA_FWPROG_USB_ENTRY_WORD1 0xd5033fdfU  // ISB

extern "C" {
// Returns only when the chip was not booted over USB.
void VantaFlashFwProg_ReturnToUsb(void);
}

#endif
