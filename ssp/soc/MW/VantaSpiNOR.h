// SPI-NOR middleware: the reboot clock restore of the soft reset and the core-clock change hook.
#ifndef VANTA_SPINOR_MW_H
#define VANTA_SPINOR_MW_H

#include "VantaKAL.h"
#include "VantaType.h"

typedef struct {
    UINT32 EventFlag[8];      // kernel event-flag object; not used without a kernel
    VANTA_KAL_MUTEX_t Mutex;  // not used without a kernel
    UINT8 NorRxChannel;
    UINT8 NorTxChannel;
    UINT8 Isinit;  // 1 once a SPI-NOR device is initialised
    UINT8 BusMode;
} VANTA_NOR_SPI_CTRL_s;

extern "C" {
extern VANTA_NOR_SPI_CTRL_s _VantaNOR_SPI_Ctrl;

// Resets a configured flash device and puts the controller clock back to the boot ROM's setting.
void VantaSpiNOR_RestoreRebootClkSetting(void);
// Re-derives the SPI clock of an initialised device after a core-clock change.
void VantaSpiNOR_HandleCoreFreqChange(void);
}

#endif
