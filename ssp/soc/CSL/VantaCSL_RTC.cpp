// Real-time clock delay count.
#include "VantaCSL_RTC.h"

UINT32 RtcDelayMS = 0;

void VantaCSL_RtcSetDelayTime(UINT32 Frequency)
{
    RtcDelayMS = Frequency / 1000U;
}
