// Boot flow. The tables' load ranges are checked against each other, the bootloader's own
// memory and the low window before anything is read, so a damaged table cannot overwrite the
// running program or one image with another; every image is compared with its entry's CRC-32
// before it is entered.
#include "BldBoot.h"

#include "BldBootMode.h"
#include "BldHandOff.h"
#include "BldPower.h"
#include "BldRamLayout.h"
#include "VantaFlashFwProg_LoadRange.h"
#include "VantaPort.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaUtility.h"

volatile UINT32 BldLoadedRegions;

namespace {

// The firmware updater is chosen by a magic code that the running system set; a code that was
// never written (all ones) selects nothing, even when DRAM at 0x50 reads all ones too.
bool IsFwUpdaterBoot(void)
{
    return _pVantaRTSL_NandUserPartTable->BldMagicCode != 0xFFFFFFFFU && VantaRTSL_NandIsBldMagicCodeSet() == 1;
}

// A region of the RTOS image: Size bytes stored at Start - Base of the partition's image.
struct RtosRegion {
    UINT32 Start;
    UINT32 Size;
};
const UINT32 kNumRtosRegions = 4U;

// Read-only and read-write region 0, the linker stub and the DSP buffer, in their load order.
void GetRtosRegions(RtosRegion (&Regions)[kNumRtosRegions])
{
    const VANTA_PLOAD_PARTITION_s& Pload = _pVantaRTSL_NandUserPartTable->PloadInfo;
    Regions[0] = {Pload.RegionRoStart[0], Pload.RegionRoSize[0]};
    Regions[1] = {Pload.RegionRwStart[0], Pload.RegionRwSize[0]};
    Regions[2] = {Pload.LinkerStubStart, Pload.LinkerStubSize};
    Regions[3] = {Pload.DspBufStart, Pload.DspBufSize};
}

int LoadRtosRegions(void)
{
    RtosRegion Regions[kNumRtosRegions];
    GetRtosRegions(Regions);
    UINT32 Base = Regions[0].Start;
    UINT32 Loaded = BLD_LOADED_RTOS_RO0;
    for (const RtosRegion& Region : Regions) {
        if (BldIsDramRange(Region.Start, Region.Size) == 0) {
            return -1;
        }
        UINT8* pDest = static_cast<UINT8*>(VantaMmuVirtToPhys(VantaAddr<void>(Region.Start)));
        int Rc = VantaRTSL_NandReadPartitionPartial(1, VANTA_USER_PARTITION_SYS_SOFTWARE, Region.Start - Base,
                                                    Region.Size, pDest);
        if (Rc != 0) {
            return Rc;
        }
        BldLoadedRegions |= Loaded;
        Loaded <<= 1;
    }
    return 0;
}

// One page of the RTOS image's bytes that no region loaded, read for the image's CRC.
alignas(64) UINT8 BldCrcPageBuf[2048];

// Adds the stored bytes [From, To) of the RTOS image to Crc, one page a read, so each page is
// read once. -1 in *pRc when a read fails.
UINT32 AddStoredBytes(UINT32 From, UINT32 To, UINT32 Crc, int* pRc)
{
    const UINT32 PageSize = _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
    if (PageSize == 0U || PageSize > sizeof(BldCrcPageBuf)) {
        *pRc = -1;
        return Crc;
    }
    for (UINT32 Pos = From; Pos < To && *pRc == 0;) {
        UINT32 n = PageSize - Pos % PageSize;
        n = (n < To - Pos) ? n : To - Pos;
        if (VantaRTSL_NandReadPartitionPartial(1, VANTA_USER_PARTITION_SYS_SOFTWARE, Pos, n, BldCrcPageBuf) != 0) {
            *pRc = -1;
        }
        Crc = VantaUtility_Crc32Add(BldCrcPageBuf, n, Crc);
        Pos += n;
    }
    return Crc;
}

// The loaded RTOS image against its entry: the CRC-32 of its ActualByteSize bytes, taken from
// DRAM wherever a region loaded them (so the bytes that will run are the ones checked) and from
// flash, through the same skip-bad walk, in between. 0 when it equals ImageCRC32.
int VerifyRtosImage(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    RtosRegion Regions[kNumRtosRegions];
    GetRtosRegions(Regions);
    const UINT32 Base = Regions[0].Start;
    const UINT64 Len = pEntry->ActualByteSize;
    // The regions as image offsets [Begin, End), clipped to the image, by their start.
    UINT64 Begin[kNumRtosRegions];
    UINT64 End[kNumRtosRegions];
    UINT32 n = 0;
    for (const RtosRegion& Region : Regions) {
        UINT64 b = static_cast<UINT32>(Region.Start - Base);
        UINT64 e = b + Region.Size;
        b = (b < Len) ? b : Len;
        e = (e < Len) ? e : Len;
        UINT32 i = n++;
        for (; i > 0U && Begin[i - 1U] > b; i--) {
            Begin[i] = Begin[i - 1U];
            End[i] = End[i - 1U];
        }
        Begin[i] = b;
        End[i] = e;
    }
    UINT32 Crc = 0xFFFFFFFFU;
    int Rc = 0;
    UINT64 Pos = 0;
    for (UINT32 i = 0; i < n; i++) {
        if (Begin[i] > Pos) {
            Crc = AddStoredBytes(static_cast<UINT32>(Pos), static_cast<UINT32>(Begin[i]), Crc, &Rc);
            Pos = Begin[i];
        }
        if (End[i] > Pos) {
            Crc = VantaUtility_Crc32Add(VantaAddr<UINT8>(Base + static_cast<UINT32>(Pos)),
                                        static_cast<UINT32>(End[i] - Pos), Crc);
            Pos = End[i];
        }
    }
    Crc = AddStoredBytes(static_cast<UINT32>(Pos), static_cast<UINT32>(Len), Crc, &Rc);
    return (Rc == 0 && (Crc ^ 0xFFFFFFFFU) == pEntry->ImageCRC32) ? 0 : -1;
}

bool IsEmpty(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    return pEntry == NULL || pEntry->ActualByteSize == 0U;
}

// The tables' load ranges against the load-range rule; a refused set is not entered.
bool LoadRangesOverlap(void)
{
    VANTA_LOAD_SET_s Set;
    VANTA_LOAD_RANGE_s First;
    VANTA_LOAD_RANGE_s Second;
    FlashFwProg_GetTableLoadSet(&Set);
    if (FlashFwProg_CheckLoadSet(&Set, &First, &Second) == 0) {
        return false;
    }
    VantaRTSL_UartPrintf("\r\n# Load range of %s [0x%08x, +0x%x) overlaps %s [0x%08x, +0x%x)\r\n#\r\n", First.pName,
                         First.Start, First.Size, Second.pName, Second.Start, Second.Size);
    if (First.Group == VANTA_LOAD_GROUP_ATF || Second.Group == VANTA_LOAD_GROUP_ATF) {
        VantaRTSL_UartPrintf("\r\n# ATF image is not found\r\n#\r\n");
    } else {
        VantaRTSL_UartPrintf("\r\n# Kernel image is not found\r\n#\r\n");
    }
    return true;
}

}  // namespace

int BldLoadPartition(int PartFlag, UINT32 PartID)
{
    VANTA_PARTITION_ENTRY_s* pEntry = VantaRTSL_NandGetPartEntry(PartFlag, PartID);
    // Address 0 is the NULL destination that the reader refuses: an ATF there is not loaded
    // (the image is entered directly), so the load-range rule leaves it out.
    if (IsEmpty(pEntry) || pEntry->RamLoadAddr == 0U ||
        BldIsDramRange(pEntry->RamLoadAddr, pEntry->ActualByteSize) == 0) {
        return -1;
    }
    UINT8* pDest = VantaAddr<UINT8>(pEntry->RamLoadAddr);
    if (VantaRTSL_NandReadPartition(PartFlag, PartID, pDest) < 0) {
        return -1;
    }
    // A whole image must be the one its entry names.
    return (VantaUtility_Crc32(pDest, pEntry->ActualByteSize) == pEntry->ImageCRC32) ? 0 : -1;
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
    if (LoadRangesOverlap()) {
        return;
    }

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
        } else if (LoadRtosRegions() != 0 || VerifyRtosImage(pImage) != 0) {
            // Bytes that do not match the entry are not accepted.
            BldLoadedRegions &=
                ~(BLD_LOADED_RTOS_RO0 | BLD_LOADED_RTOS_RW0 | BLD_LOADED_RTOS_STUB | BLD_LOADED_RTOS_DSP);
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
