// SPI-NOR middleware hooks.
#ifndef VANTA_SPINOR_MW_H
#define VANTA_SPINOR_MW_H

extern "C" {
void VantaSpiNOR_HandleCoreFreqChange(void);
}

#endif
