// System soft reset: safe clocks, the strap as the live configuration, the boot device left as
// the boot ROM expects it, then the chip reset.
#ifndef VANTA_SYS_SOFT_RESET_H
#define VANTA_SYS_SOFT_RESET_H

#include "VantaType.h"

typedef UINT8 VANTA_SYS_BOOT_DEVICE_e;
enum {
    VANTA_SYS_BOOT_FROM_NAND = 0,
    VANTA_SYS_BOOT_FROM_EMMC = 1,
    VANTA_SYS_BOOT_FROM_SPI_NOR = 2,
    VANTA_SYS_BOOT_FROM_EEPROM = 3,
    VANTA_SYS_BOOT_FROM_USB = 4
};

// SoftReset0 of the reset-clock-power block.
typedef union {
    UINT32 Data;
    struct {
        UINT32 ChipSoftReset : 1;
        UINT32 Dll0Reset : 1;
        UINT32 Reserved : 30;
    } Bits;
} VANTA_SOFT_RESET0_REG_u;

extern "C" {
__attribute__((noreturn)) void VantaSysSoftReset(void);
// Pulls the chip reset and waits for it to take effect.
__attribute__((noreturn)) void VantaCSL_RctChipSoftReset(void);
}

#endif
