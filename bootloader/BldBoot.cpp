// Boot flow. Every load is checked against the bootloader's own memory and the low window
// before anything is read, so a damaged table cannot overwrite the running program.
#include "BldBoot.h"

#include "BldBootMode.h"
#include "BldHandOff.h"
#include "BldPower.h"
#include "BldRamLayout.h"
#include "VantaPort.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaUtility.h"

volatile UINT32 BldLoadedRegions;

namespace {

// Bytes a whole-partition read writes: the image taken up to whole blocks.
UINT64 WholeBlockSpan(UINT32 ByteSize)
{
    UINT64 BlkBytes = _VantaRTSL_NandCtrl.BlkByteSize;
    if (BlkBytes == 0U) {
        return ByteSize;
    }
    return VantaDivU64(static_cast<UINT64>(ByteSize) + BlkBytes - 1U, BlkBytes) * BlkBytes;
}

// The firmware updater is chosen by a magic code that the running system set; a code that was
// never written (all ones) selects nothing, even when DRAM at 0x50 reads all ones too.
bool IsFwUpdaterBoot(void)
{
    return _pVantaRTSL_NandUserPartTable->BldMagicCode != 0xFFFFFFFFU && VantaRTSL_NandIsBldMagicCodeSet() == 1;
}

// One region of the RTOS image: Size bytes stored at Start - Base of the partition's image.
int LoadRegion(UINT32 Base, UINT32 Start, UINT32 Size)
{
    if (BldIsLoadRangeSafe(Start, Size) == 0) {
        return -1;
    }
    UINT8* pDest = static_cast<UINT8*>(VantaMmuVirtToPhys(VantaAddr<void>(Start)));
    return VantaRTSL_NandReadPartitionPartial(1, VANTA_USER_PARTITION_SYS_SOFTWARE, Start - Base, Size, pDest);
}

// Read-only and read-write region 0, the linker stub and the DSP buffer, in that order.
int LoadRtosRegions(void)
{
    const VANTA_PLOAD_PARTITION_s& Pload = _pVantaRTSL_NandUserPartTable->PloadInfo;
    UINT32 Base = Pload.RegionRoStart[0];
    const UINT32 Regions[4][2] = {
        {Pload.RegionRoStart[0], Pload.RegionRoSize[0]},
        {Pload.RegionRwStart[0], Pload.RegionRwSize[0]},
        {Pload.LinkerStubStart, Pload.LinkerStubSize},
        {Pload.DspBufStart, Pload.DspBufSize},
    };
    UINT32 Loaded = BLD_LOADED_RTOS_RO0;
    for (const auto& Region : Regions) {
        int Rc = LoadRegion(Base, Region[0], Region[1]);
        if (Rc != 0) {
            return Rc;
        }
        BldLoadedRegions |= Loaded;
        Loaded <<= 1;
    }
    return 0;
}

bool IsEmpty(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    return pEntry == NULL || pEntry->ActualByteSize == 0U;
}

}  // namespace

int BldLoadPartition(int PartFlag, UINT32 PartID)
{
    VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    if (IsEmpty(pEntry)) {
        return -1;
    }
    if (BldIsLoadRangeSafe(pEntry->RamLoadAddr, WholeBlockSpan(pEntry->ActualByteSize)) == 0) {
        return -1;
    }
    UINT8* pDest = VantaAddr<UINT8>(pEntry->RamLoadAddr);
    if (VantaRTSL_NandReadPartition(PartFlag, PartID, pDest) < 0) {
        return -1;
    }
    // A whole image must be the one its entry names (a CRC of all ones: none was stored).
    if (pEntry->ImageCRC32 != 0xFFFFFFFFU && VantaUtility_Crc32(pDest, pEntry->ActualByteSize) != pEntry->ImageCRC32) {
        return -1;
    }
    return 0;
}

void BldBootKernel(void)
{
    bool FwUpdater = IsFwUpdaterBoot();
    const VANTA_PARTITION_ENTRY_s* pAtf = VantaRTSL_NandGetPartEntry(0, VANTA_SYS_PARTITION_ARM_TRUST_FW);
    if (IsEmpty(pAtf)) {
        return;
    }
    UINT32 AtfAddr = pAtf->RamLoadAddr;
    const VANTA_PARTITION_ENTRY_s* pImage = FwUpdater
                                                ? VantaRTSL_NandGetPartEntry(0, VANTA_SYS_PARTITION_FW_UPDATER)
                                                : VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_SOFTWARE);
    if (IsEmpty(pImage)) {
        return;
    }
    BldKernelEntryAddr = pImage->RamLoadAddr;

    if (BldIsWarmBoot() == 1) {
        VantaRTSL_UartPrintf("\r\n# Bypass Loading Kernal\r\n#\r\n");
    } else {
        VantaRTSL_UartPrintf("\r\n# Load ATF\r\n#\r\n");
        if (BldLoadPartition(0, VANTA_SYS_PARTITION_ARM_TRUST_FW) == 0) {
            BldLoadedRegions |= BLD_LOADED_ATF;
        } else {
            VantaRTSL_UartPrintf("\r\n# ATF image is not found\r\n#\r\n");
            // Entering ATF would branch into whatever DRAM holds there.
            if (AtfAddr != 0U) {
                return;
            }
        }
        VantaRTSL_UartPrintf("\r\n# Load Kernel\r\n#\r\n");
        if (FwUpdater) {
            if (BldLoadPartition(0, VANTA_SYS_PARTITION_FW_UPDATER) != 0) {
                VantaRTSL_UartPrintf("\r\n# Fully load kernel failed.\r\n#\r\n");
                VantaRTSL_UartPrintf("\r\n# Kernel image is not found\r\n#\r\n");
                return;
            }
            BldLoadedRegions |= BLD_LOADED_FW_UPDATER;
        } else if (LoadRtosRegions() != 0) {
            VantaRTSL_UartPrintf("\r\n# Partially load kernel failed.\r\n#\r\n");
            VantaRTSL_UartPrintf("\r\n# Kernel image is not found\r\n#\r\n");
            return;
        }
    }

    BldHonourSuspendRequest();

    if (AtfAddr != 0U) {
        BldEnterAtf(AtfAddr);
    }
    BldEnterImage();
}
