// Boot-mode areas: the warm-boot test (made once per run), the suspend tag and the request
// writes. The areas are cached DRAM, so every write is cleaned to memory at once.
#include "BldBootMode.h"

#include <string.h>

#include "VantaCSL_RCT.h"
#include "VantaPort.h"
#include "VantaRTSL_CPU.h"
#include "VantaRTSL_Cache.h"

UINT32 BldWarmBootState = 0xFFFFFFFFU;

namespace {

const char kSuspendTag[] = "SUSPEND-TO-RAM";
constexpr UINT32 kRawSysConfigUsbBoot = 1U << 10;

UINT8* Request(void)
{
    return VantaAddr<UINT8>(BLD_BOOT_MODE_REQUEST_VIRT);
}

UINT8* Reference(void)
{
    return VantaAddr<UINT8>(BLD_BOOT_MAGIC_REFERENCE_VIRT);
}

bool MmuEnabled(void)
{
    return (VantaRTSL_CpuReadSysCtrl() & VANTA_SCTLR_MMU_ENABLE) != 0U;
}

// The request area as the current translation sees it: the window when the MMU is on, the
// physical address otherwise.
UINT8* RequestAsMapped(void)
{
    return MmuEnabled() ? Request() : VantaAddr<UINT8>(BLD_BOOT_MODE_REQUEST_PHYS);
}

UINT8* ReferenceAsMapped(void)
{
    return MmuEnabled() ? Reference() : VantaAddr<UINT8>(BLD_BOOT_MAGIC_REFERENCE_PHYS);
}

UINT32 FirstWord(const UINT8* pArea)
{
    UINT32 Word;
    memcpy(&Word, pArea, sizeof(Word));
    return Word;
}

bool UsbBooted(void)
{
    return (VantaReg_ReadData(&_pVantaRCT_Reg->RawSysConfig) & kRawSysConfigUsbBoot) != 0U;
}

}  // namespace

int BldIsWarmBoot(void)
{
    if (BldWarmBootState != 0xFFFFFFFFU) {
        return static_cast<int>(BldWarmBootState);
    }
    const UINT8* pRequest = RequestAsMapped();
    UINT32 Answer = 0U;
    if (FirstWord(pRequest) != 0xFFFFFFFFU && !UsbBooted() &&
        memcmp(pRequest, ReferenceAsMapped(), BLD_BOOT_MODE_AREA_SIZE) == 0) {
        Answer = 1U;
    }
    BldWarmBootState = Answer;
    return static_cast<int>(Answer);
}

int BldIsSuspendToRam(void)
{
    return (strncmp(reinterpret_cast<const char*>(Request()), kSuspendTag, BLD_BOOT_MODE_AREA_SIZE) == 0) ? 1 : 0;
}

int BldIsWarmBootMagicSet(void)
{
    return (memcmp(Request(), Reference(), BLD_BOOT_MODE_AREA_SIZE) == 0) ? 1 : 0;
}

void BldSetWarmBootMagic(void)
{
    memcpy(Request(), Reference(), BLD_BOOT_MODE_AREA_SIZE);
    VantaRTSL_CacheCleanDataCacheRange(Request(), BLD_BOOT_MODE_AREA_SIZE);
}

void BldSetSuspendToRamMagic(void)
{
    memcpy(Request(), kSuspendTag, sizeof(kSuspendTag));
    VantaRTSL_CacheCleanDataCacheRange(Request(), BLD_BOOT_MODE_AREA_SIZE);
}

void BldClearMagic(void)
{
    UINT8* pRequest = RequestAsMapped();
    VantaRTSL_CacheInvalidateDataCacheRange(pRequest, BLD_BOOT_MODE_AREA_SIZE);
    memset(pRequest, 0xFF, BLD_BOOT_MODE_AREA_SIZE);
    VantaRTSL_CacheCleanDataCacheRange(pRequest, BLD_BOOT_MODE_AREA_SIZE);
}
