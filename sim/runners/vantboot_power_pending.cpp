// Host stand-ins for the power controller entries while the library does not have them yet:
// each ends the run with a model error that names the entry, so everything else of the
// bootloader can run. The build drops this file as soon as the library defines them.
#include "BldPower.h"
#include "Sim.h"

extern "C" {

void VantaRTSL_PwcSetMode(UINT32 Mode)
{
    sim::model_error("VantaRTSL_PwcSetMode is not in the library yet");
}

void VantaRTSL_PwcPowerOff(void)
{
    sim::model_error("VantaRTSL_PwcPowerOff is not in the library yet");
}

int VantaRTSL_PllStandby(UINT32 Mode, void (*PreHook)(void), void (*PostHook)(void))
{
    sim::model_error("VantaRTSL_PllStandby is not in the library yet");
}

}  // extern "C"
