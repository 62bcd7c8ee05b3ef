// Power controller delay count.
#include "VantaCSL_PWC.h"

UINT32 PwcDelayMS = 0;

void VantaCSL_PwcSetDelayTime(UINT32 Frequency)
{
    PwcDelayMS = Frequency / 1000U;
}
