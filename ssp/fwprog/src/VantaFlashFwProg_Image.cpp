// Image header display and validation: magic, version, date, the length, then the CRC-32 of
// the body; the device tree's check adds its own format's magic and version.
#include "VantaFlashFwProg_Image.h"

#include <string.h>

#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"
#include "VantaUtility.h"

namespace {

// The images the boot chain loads and starts: the bootloader, ARM Trusted Firmware and the
// RTOS. An empty one would leave the device stopped in the bootloader's shell.
bool NeedsBody(int PartFlag, UINT32 PartID)
{
    if (PartFlag == 0) {
        return PartID == VANTA_SYS_PARTITION_BOOTLOADER || PartID == VANTA_SYS_PARTITION_ARM_TRUST_FW;
    }
    return PartID == VANTA_USER_PARTITION_SYS_SOFTWARE;
}

void PrintLengthLine(int LeadingCr, const char* pText, const char* pName)
{
    VantaRTSL_UartPrintf("%s%s %s\r\n", (LeadingCr != 0) ? "\r" : "", pName, pText);
}

UINT32 ReadBigEndian32(const UINT8* p)
{
    return (static_cast<UINT32>(p[0]) << 24) | (static_cast<UINT32>(p[1]) << 16) | (static_cast<UINT32>(p[2]) << 8) |
           static_cast<UINT32>(p[3]);
}

UINT32 MaxBodyLen(UINT32 RegionLen)
{
    return (RegionLen > VANTA_IMG_HEADER_SIZE) ? (RegionLen - VANTA_IMG_HEADER_SIZE) : 0U;
}

// The checks in their order; MaxBodyLen bounds the body the CRC may read, NeedsBody refuses an
// empty body. LeadingCr 0 prints the length messages without their leading carriage return.
int ValidateImg(UINT8* pImg, UINT32 MaxBodyLen, bool NeedsBody, const char* pName, int LeadingCr)
{
    const VANTA_IMG_HEADER Header = FlashFwProg_ReadImgHeader(pImg);

    if (Header.Magic != VANTA_IMG_MAGIC) {
        VantaRTSL_UartPrintf("\r\nwrong magic!\r\n");
        return VANTA_RC_FAILED;
    }
    if (Header.VerNum == 0U) {
        VantaRTSL_UartPrintf("\r\ninvalid version!\r\n");
        return VANTA_RC_NO_VERSION;
    }
    if (Header.VerDate == 0U) {
        VantaRTSL_UartPrintf("\r\ninvalid date!\r\n");
        return VANTA_RC_NO_DATE;
    }
    if (NeedsBody && Header.ImgLen == 0U) {
        PrintLengthLine(LeadingCr, "image is empty", pName);
        return VANTA_RC_TOO_LONG;
    }
    if (FlashFwProg_CheckImgLen(Header.ImgLen, MaxBodyLen, pName, LeadingCr) != 0) {
        return VANTA_RC_TOO_LONG;
    }

    VantaRTSL_UartPrintf("\r\nVerifying image crc ...\r\n");
    UINT32 Crc = VantaUtility_Crc32(pImg + VANTA_IMG_HEADER_SIZE, Header.ImgLen);
    if (Crc != Header.Crc32) {
        VantaRTSL_UartPrintf("\033[A\033[23CFAILED (0x%08x != 0x%08x)\r\n", Crc, Header.Crc32);
        return VANTA_RC_CRC_MISMATCH;
    }
    VantaRTSL_UartPrintf("\033[A\033[23CPASS\r\n");
    return 0;
}

}  // namespace

extern "C" {

int FlashFwProg_CheckImgLen(UINT32 ImgLen, UINT32 MaxLen, const char* pName, int LeadingCr)
{
    if (ImgLen > MaxLen) {
        PrintLengthLine(LeadingCr, "length is bigger than partition size", pName);
        return VANTA_RC_TOO_LONG;
    }
    return 0;
}

VANTA_IMG_HEADER FlashFwProg_ReadImgHeader(const UINT8* pImg)
{
    VANTA_IMG_HEADER Header;
    memcpy(&Header, pImg, sizeof(Header));
    return Header;
}

void FlashFwProg_ShowImgHeader(VANTA_IMG_HEADER* pHeader)
{
    FlashFwProg_ShowImgHeaderMasked(pHeader, 0x1fU);
}

void FlashFwProg_ShowImgHeaderMasked(const VANTA_IMG_HEADER* pHeader, UINT32 FlagMask)
{
    VantaRTSL_UartPrintf("\r    Crc32  :    0x%x\r\n", pHeader->Crc32);
    VantaRTSL_UartPrintf("\r    Version:    %d.%d\r\n", pHeader->VerNum >> 16, pHeader->VerNum & 0xFFFFU);
    VantaRTSL_UartPrintf("\r    VerDate:    %d/%d/%d\r\n", pHeader->VerDate >> 16, (pHeader->VerDate >> 8) & 0xFFU,
                         pHeader->VerDate & 0xFFU);
    VantaRTSL_UartPrintf("\r    ImgLen :    %d\r\n", pHeader->ImgLen);
    VantaRTSL_UartPrintf("\r    MemAddr:    0x%x\r\n", pHeader->MemAddr);
    VantaRTSL_UartPrintf("\r    Flag   :    0x%x\r\n", pHeader->Flag & FlagMask);
    VantaRTSL_UartPrintf("\r    Magic  :    0x%x\r\n", pHeader->Magic);
}

int FlashFwProg_ValidateImg(UINT8* pImg)
{
    return ValidateImg(pImg, 0xffffffffU, false, "", 1);
}

int FlashFwProg_ValidateImgInRegion(UINT8* pImg, UINT32 RegionLen, int PartFlag, UINT32 PartID, const char* pName)
{
    return FlashFwProg_ValidateImgInRegionCr(pImg, RegionLen, PartFlag, PartID, pName, 1);
}

int FlashFwProg_ValidateImgInRegionCr(UINT8* pImg, UINT32 RegionLen, int PartFlag, UINT32 PartID, const char* pName,
                                      int LeadingCr)
{
    return ValidateImg(pImg, MaxBodyLen(RegionLen), NeedsBody(PartFlag, PartID), pName, LeadingCr);
}

int FlashFwProg_ValidateDeviceTree(UINT8* pImg, UINT32 RegionLen)
{
    int Rc = ValidateImg(pImg, MaxBodyLen(RegionLen), false, "DTB", 1);
    if (Rc != 0) {
        return Rc;
    }
    const UINT8* pBody = pImg + VANTA_IMG_HEADER_SIZE;
    UINT32 ImgLen = FlashFwProg_ReadImgHeader(pImg).ImgLen;
    if (ImgLen < VANTA_FDT_VERSION_OFFSET + 4U || ReadBigEndian32(pBody) != VANTA_FDT_MAGIC ||
        ReadBigEndian32(pBody + VANTA_FDT_VERSION_OFFSET) < VANTA_FDT_MIN_VERSION) {
        return VANTA_RC_TOO_LONG;
    }
    return 0;
}

}  // extern "C"
