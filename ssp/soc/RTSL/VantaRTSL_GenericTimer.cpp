// The system counter of the generic timer runs from its own fixed clock, so a Cortex-clock
// change is only observed: the new clock and the timer control are read, nothing is written.
#include "VantaRTSL_GenericTimer.h"
#include "VantaPort.h"
#include "VantaRTSL_PLL.h"

namespace {

// AXI configuration block at 0xf0010000; only the system timer control is used here.
typedef struct {
    volatile UINT32 Reserved0[5];  // 0x00
    volatile UINT32 SysTimerCtrl;  // 0x14
} VANTA_AXI_CONFIG_REG_s;

VANTA_AXI_CONFIG_REG_s* const pAxiConfigReg = reinterpret_cast<VANTA_AXI_CONFIG_REG_s*>(0xf0010000);

}  // namespace

void VantaRTSL_GenericTimerHandleCortexFreqChange(void)
{
    (void)VantaRTSL_PllGetCortexClk();
    (void)VantaReg_ReadData(&pAxiConfigReg->SysTimerCtrl);
}
