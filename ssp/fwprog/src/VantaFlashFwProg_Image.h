// The 256-byte header in front of every firmware image, its console display and its check.
// Shared by the programmer (payload images) and the bootloader (images placed in memory).
#ifndef VANTA_FLASH_FWPROG_IMAGE_H
#define VANTA_FLASH_FWPROG_IMAGE_H

#include "VantaType.h"

#define VANTA_IMG_MAGIC 0xa324eb90U
#define VANTA_IMG_HEADER_SIZE 256U
#define VANTA_FDT_MAGIC 0xd00dfeedU     // big-endian at the start of a device tree
#define VANTA_FDT_VERSION_OFFSET 0x14U  // big-endian format version
#define VANTA_FDT_MIN_VERSION 17U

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
// A copy of the header at pImg, read without alignment needs: the bootloader's shell checks
// images at addresses the user picks.
VANTA_IMG_HEADER FlashFwProg_ReadImgHeader(const UINT8* pImg);

void FlashFwProg_ShowImgHeader(VANTA_IMG_HEADER* pHeader);
// The same seven lines with the Flag line showing Flag & FlagMask (the programmer shows bits
// 0-4, the bootloader the whole word).
void FlashFwProg_ShowImgHeaderMasked(const VANTA_IMG_HEADER* pHeader, UINT32 FlagMask);

// The partition size check of every image: 0 when ImgLen bytes fit MaxLen, else
// "<name> length is bigger than partition size" (after a carriage return unless LeadingCr is 0)
// and -2.
int FlashFwProg_CheckImgLen(UINT32 ImgLen, UINT32 MaxLen, const char* pName, int LeadingCr);

// 0 when the image at pImg (its header) is valid; -1 magic, -4 version, -5 date, -3 CRC.
int FlashFwProg_ValidateImg(UINT8* pImg);

// The same check for the image of partition PartID (PartFlag 0: system table, else user
// table), which must fit RegionLen bytes, header included: a body that would reach past the
// region, or an empty bootloader, ATF or RTOS image, is refused with -2 before any byte of it
// is read. pName names the image's partition in the message.
int FlashFwProg_ValidateImgInRegion(UINT8* pImg, UINT32 RegionLen, int PartFlag, UINT32 PartID, const char* pName);

// As above; LeadingCr 0 prints the length messages without their leading carriage return (the
// bootloader's user partitions).
int FlashFwProg_ValidateImgInRegionCr(UINT8* pImg, UINT32 RegionLen, int PartFlag, UINT32 PartID, const char* pName,
                                      int LeadingCr);

// The device tree image in its RegionLen bytes: the header checks above, then a body that is a
// flattened device tree of format version 17 or later. 0, a header check's code, or -2 when the
// body is no such device tree (nothing is printed for that case).
int FlashFwProg_ValidateDeviceTree(UINT8* pImg, UINT32 RegionLen);
}

#endif
