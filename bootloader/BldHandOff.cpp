// Hand-off words and the two ways into the next stage. No register or argument is prepared for
// it: ATF finds the image address in the scratchpad, the image needs nothing.
#include "BldHandOff.h"

#include "VantaCSL_Scratchpad.h"
#include "VantaPort.h"
#include "VantaRTSL_Cache.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_UART.h"

UINT64 BldKernelEntryAddr;
volatile UINT32 BldCoreReleaseFlag = 0xDEADBEAFU;

void BldSecondaryCoreEntry(void)
{
    VantaRTSL_MmuSetupSecondaryProcessor();
    while (BldCoreReleaseFlag != BLD_CORE_RELEASE_MAGIC) {
    }
    MMU_Enable();
    VantaPort_Jump(VANTA_JUMP_IMAGE, static_cast<UINT32>(BldKernelEntryAddr));
}

void BldEnterAtf(UINT32 AtfAddr)
{
    VantaReg_WriteData(&_pVantaScratchpad_Reg->AhbScratchpad[0], 0U);
    VantaReg_WriteData(&_pVantaScratchpad_Reg->AhbScratchpad[1], static_cast<UINT32>(BldKernelEntryAddr) + 1U);
    VantaRTSL_UartPrintf("\r\n# Enter ATF\r\n#\r\n");
    VantaRTSL_CacheCleanEntireDataCache();
    VantaRTSL_MmuDisable();
    VantaPort_Jump(VANTA_JUMP_ATF, AtfAddr);
}

void BldEnterImage(void)
{
    BldKernelEntryAddr = VantaMmuPhysToVirtAddr(static_cast<UINTPTR>(BldKernelEntryAddr));
    VantaRTSL_CacheCleanDataCacheRange(&BldKernelEntryAddr, sizeof(BldKernelEntryAddr));
    BldCoreReleaseFlag = BLD_CORE_RELEASE_MAGIC;
    VantaRTSL_CacheCleanDataCacheRange(const_cast<UINT32*>(&BldCoreReleaseFlag), sizeof(BldCoreReleaseFlag));
    VantaRTSL_UartPrintf("\r\n# Enter Kernel\r\n#\r\n");
    VantaPort_Jump(VANTA_JUMP_IMAGE, static_cast<UINTPTR>(BldKernelEntryAddr));
}
