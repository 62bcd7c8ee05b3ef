// The PWM clock divider follows the core clock: it is set back to the PWM's 3 MHz.
#include "VantaRTSL_PWM.h"
#include "VantaRTSL_PLL.h"

#define VANTA_PWM_CLK_FREQ 3000000U

void VantaRTSL_PwmHandleCoreFreqChange(void)
{
    VantaRTSL_PllSetPwmClk(VANTA_PWM_CLK_FREQ);
}
