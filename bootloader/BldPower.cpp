// The suspend request: UserDefined (bits 5-7) of the power controller's status word equal to 7.
#include "BldPower.h"

#include "VantaPort.h"
#include "VantaRTSL_UART.h"

namespace {

constexpr UINTPTR kPwcStatusReadAddr = 0xe8015000U + 0xb4U;
constexpr UINT32 kSuspendRequest = 7U;

bool SuspendRequested(void)
{
    return ((VantaPort_RegRead32(kPwcStatusReadAddr) >> 5) & 7U) == kSuspendRequest;
}

void NoPreHook(void)
{
}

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
