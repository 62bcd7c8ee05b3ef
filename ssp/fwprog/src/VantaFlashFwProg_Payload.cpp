// Slots of the payload images in the programming run's tables.
#include "VantaFlashFwProg_Payload.h"

#include "VantaRTSL_NAND_Partition.h"

namespace {

// Turns the begin and end addresses of each payload image into a start and a length in the system
// or user table, at the index of the partition the image belongs to. The device tree's bounds get
// no slot here.
void SetSlot(UINT32* pAddr, UINT32* pSize, UINT32 Slot, UINT32 Begin, UINT32 End)
{
    pAddr[Slot] = Begin;
    // Equal bounds, such as 0 and 0 for an absent image, give size 0. The comparison also keeps a
    // reversed pair from wrapping: 0x1000 and 0xff0 would otherwise give 0xfffffff0.
    pSize[Slot] = (End > Begin) ? (End - Begin) : 0U;
}

}  // namespace

// Slots not named below keep the caller's values, so both tables have to be zeroed beforehand.
extern "C" void FlashFwProg_GetImgInfo(UINT32* pSysImgAddr, UINT32* pSysImgSize, UINT32* pUserImgAddr,
                                       UINT32* pUserImgSize)
{
    SetSlot(pSysImgAddr, pSysImgSize, VANTA_SYS_PARTITION_BOOTSTRAP, begin_bst_image, end_bst_image);
    SetSlot(pSysImgAddr, pSysImgSize, VANTA_SYS_PARTITION_BOOTLOADER, begin_bld_image, end_bld_image);
    SetSlot(pSysImgAddr, pSysImgSize, VANTA_SYS_PARTITION_FW_UPDATER, begin_pba_image, end_pba_image);
    SetSlot(pSysImgAddr, pSysImgSize, VANTA_SYS_PARTITION_ARM_TRUST_FW, begin_atf_image, end_atf_image);
    SetSlot(pSysImgAddr, pSysImgSize, VANTA_SYS_PARTITION_HYPERVISOR, begin_hyp_image, end_hyp_image);
    SetSlot(pUserImgAddr, pUserImgSize, VANTA_USER_PARTITION_SYS_SOFTWARE, begin_sys_image, end_sys_image);
    SetSlot(pUserImgAddr, pUserImgSize, VANTA_USER_PARTITION_DSP_uCODE, begin_dsp_image, end_dsp_image);
    SetSlot(pUserImgAddr, pUserImgSize, VANTA_USER_PARTITION_SYS_DATA, begin_rom_image, end_rom_image);
    SetSlot(pUserImgAddr, pUserImgSize, VANTA_USER_PARTITION_LINUX_KERNEL, begin_lnx_image, end_lnx_image);
    SetSlot(pUserImgAddr, pUserImgSize, VANTA_USER_PARTITION_LINUX_ROOT_FS, begin_rfs_image, end_rfs_image);
}
