// The 256-byte header in front of every firmware image, its console display and its check.
// Shared by the programmer (payload images) and the bootloader (images placed in memory).
#ifndef VANTA_FLASH_FWPROG_IMAGE_H
#define VANTA_FLASH_FWPROG_IMAGE_H

#include "VantaType.h"

#define VANTA_IMG_MAGIC 0xa324eb90U
#define VANTA_IMG_HEADER_SIZE 256U

typedef struct {
    UINT32 Crc32;    // CRC-32 of the ImgLen body bytes that follow the header
    UINT32 VerNum;   // major << 16 | minor; 0 is invalid
    UINT32 VerDate;  // year << 16 | month << 8 | day; 0 is invalid
    UINT32 ImgLen;   // body bytes
    UINT32 MemAddr;  // load address
    UINT32 Flag;     // bits 0-4 are shown, the others are not interpreted
    UINT32 Magic;    // VANTA_IMG_MAGIC
    UINT32 Reserved[57];
} VANTA_IMG_HEADER;
static_assert(sizeof(VANTA_IMG_HEADER) == VANTA_IMG_HEADER_SIZE, "image header is 256 bytes");

extern "C" {
void FlashFwProg_ShowImgHeader(VANTA_IMG_HEADER* pHeader);
// The same seven lines with the Flag line showing Flag & FlagMask (the programmer shows bits
// 0-4, the bootloader the whole word).
void FlashFwProg_ShowImgHeaderMasked(const VANTA_IMG_HEADER* pHeader, UINT32 FlagMask);

// 0 when the image at pImg (its header) is valid; -1 magic, -4 version, -5 date, -3 CRC.
int FlashFwProg_ValidateImg(UINT8* pImg);

// The same check for an image that must fit RegionLen bytes, header included: a body that
// would reach past the region is refused with -2 before any byte of it is read. pName names
// the image's partition in the message.
int FlashFwProg_ValidateImgInRegion(UINT8* pImg, UINT32 RegionLen, const char* pName);

// As above; LeadingCr 0 prints the length message without its leading carriage return (the
// bootloader's user partitions).
int FlashFwProg_ValidateImgInRegionCr(UINT8* pImg, UINT32 RegionLen, const char* pName, int LeadingCr);
}

#endif
