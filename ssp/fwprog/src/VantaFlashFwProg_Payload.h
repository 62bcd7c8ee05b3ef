// The firmware images the programmer carries: the bounds of each image in the payload and the
// image tables of the programming run.
#ifndef VANTA_FLASH_FWPROG_PAYLOAD_H
#define VANTA_FLASH_FWPROG_PAYLOAD_H

#include "VantaType.h"

extern "C" {
// Addresses of the begin and end of each image's region in the payload (header at the begin,
// zero bytes up to the end); both 0 for an image the payload does not carry. The program's
// image fills them in from the payload section.
extern UINT32 begin_bst_image, end_bst_image;
extern UINT32 begin_bld_image, end_bld_image;
extern UINT32 begin_pba_image, end_pba_image;
extern UINT32 begin_atf_image, end_atf_image;
extern UINT32 begin_hyp_image, end_hyp_image;
extern UINT32 begin_sys_image, end_sys_image;
extern UINT32 begin_dsp_image, end_dsp_image;
extern UINT32 begin_rom_image, end_rom_image;
extern UINT32 begin_lnx_image, end_lnx_image;
extern UINT32 begin_dtb_image, end_dtb_image;
extern UINT32 begin_rfs_image, end_rfs_image;

// Fills the image tables (5 system and 17 user slots): start = address of the image's header,
// size = length of its region; 0 for slots without an image.
void FlashFwProg_GetImgInfo(UINT32* pSysImgAddr, UINT32* pSysImgSize, UINT32* pUserImgAddr, UINT32* pUserImgSize);
}

#endif
