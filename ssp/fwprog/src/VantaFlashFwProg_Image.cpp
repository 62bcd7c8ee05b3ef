// Image header display and validation: magic, version, date, then the CRC-32 of the body.
#include "VantaFlashFwProg_Image.h"

#include "VantaRTSL_UART.h"
#include "VantaUtility.h"

namespace {

// The checks in their order; MaxBodyLen bounds the body the CRC may read. LeadingCr 0 prints
// the length message without its leading carriage return.
int ValidateImg(UINT8* pImg, UINT32 MaxBodyLen, const char* pName, int LeadingCr)
{
    const VANTA_IMG_HEADER* pHeader = reinterpret_cast<const VANTA_IMG_HEADER*>(pImg);

    if (pHeader->Magic != VANTA_IMG_MAGIC) {
        VantaRTSL_UartPrintf("\r\nwrong magic!\r\n");
        return -1;
    }
    if (pHeader->VerNum == 0U) {
        VantaRTSL_UartPrintf("\r\ninvalid version!\r\n");
        return -4;
    }
    if (pHeader->VerDate == 0U) {
        VantaRTSL_UartPrintf("\r\ninvalid date!\r\n");
        return -5;
    }
    if (pHeader->ImgLen > MaxBodyLen) {
        if (LeadingCr != 0) {
            VantaRTSL_UartPrintf("\r");
        }
        VantaRTSL_UartPrintf("%s length is bigger than partition size\r\n", pName);
        return -2;
    }

    VantaRTSL_UartPrintf("\r\nVerifying image crc ...\r\n");
    UINT32 Crc = VantaUtility_Crc32(pImg + VANTA_IMG_HEADER_SIZE, pHeader->ImgLen);
    if (Crc != pHeader->Crc32) {
        VantaRTSL_UartPrintf("\033[A\033[23CFAILED (0x%08x != 0x%08x)\r\n", Crc, pHeader->Crc32);
        return -3;
    }
    VantaRTSL_UartPrintf("\033[A\033[23CPASS\r\n");
    return 0;
}

}  // namespace

extern "C" {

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
    return ValidateImg(pImg, 0xffffffffU, "", 1);
}

int FlashFwProg_ValidateImgInRegion(UINT8* pImg, UINT32 RegionLen, const char* pName)
{
    return FlashFwProg_ValidateImgInRegionCr(pImg, RegionLen, pName, 1);
}

int FlashFwProg_ValidateImgInRegionCr(UINT8* pImg, UINT32 RegionLen, const char* pName, int LeadingCr)
{
    UINT32 MaxBodyLen = (RegionLen > VANTA_IMG_HEADER_SIZE) ? (RegionLen - VANTA_IMG_HEADER_SIZE) : 0U;
    return ValidateImg(pImg, MaxBodyLen, pName, LeadingCr);
}

}  // extern "C"
