// NAND middleware: the core-clock change hook. The NAND clock follows the core or AHB clock,
// so the timing registers are recomputed from the device record in use.
#include "VantaNAND.h"

#include "VantaRTSL_NAND.h"

void VantaNAND_HandleCoreFreqChange(void)
{
    if (_VantaRTSL_NandCtrl.pNandDevInfo != NULL) {
        (void)VantaRTSL_NandSetTiming(_VantaRTSL_NandCtrl.pNandDevInfo);
    }
}
