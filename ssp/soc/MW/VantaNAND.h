// NAND middleware hooks.
#ifndef VANTA_NAND_MW_H
#define VANTA_NAND_MW_H

extern "C" {
void VantaNAND_HandleCoreFreqChange(void);
}

#endif
