// The suspend request: UserDefined (bits 5-7) of the power controller's status word equal to 7.
#include "BldPower.h"

#include "VantaCSL_RTC_Regs.h"
#include "VantaRTSL_UART.h"

namespace {

constexpr UINT32 kSuspendRequest = 7U;

bool SuspendRequested(void)
{
    VANTA_PWC_STATUS_u Status = VantaReg_Read(&_pVantaPWC_Reg->PwcStatusRead);
    return Status.Bits.UserDefined == kSuspendRequest;
}

void NoPreHook(void) {}

}  // namespace

void BldHonourSuspendRequest(void)
{
    if (!SuspendRequested()) {
        return;
    }
    VantaRTSL_UartPrintf("\r\n# Enter suspend mode \r\n#\r\n");
    VantaRTSL_PwcSetMode(0);
    VantaRTSL_PllStandby(1, NoPreHook, NULL);
}
