// Shell programming: one partition at a time through the RTSL programming step, with the
// shell's differences named at the call. The image is shown and checked (DRAM range, header,
// length, CRC) before anything is written, the stored attribute is the image header's Flag
// word, each system image writes block 0 at once, and the tables the shell creates keep the
// fill's user-table magic.
#include "BldFwProg.h"

#include <stdio.h>
#include <string.h>

#include "BldPartTables.h"
#include "BldRamLayout.h"
#include "VantaPort.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_NAND_Write.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"
#include "VantaUtility.h"

namespace {

// One page of zero bytes: the source of the fill pages after the data.
UINT8 BldProgZeroBuf[BLD_PROG_CHK_BUF_SIZE];

UINT8* BldProgChkBuf(void)
{
    return VantaAddr<UINT8>(BLD_PROG_CHK_BUF_ADDR);
}

UINT32 PageSize(void)
{
    return _VantaRTSL_NandCtrl.pNandDevInfo->MainByteSize;
}

// Memory an image occupies for programming: its header and whole pages of body (at least one
// page, and the two bootstrap pages for block 0), the body taken up to Limit bytes.
UINT64 ImageMemSpan(const VANTA_IMG_HEADER* pHeader, UINT32 Limit, bool Bootstrap)
{
    UINT32 Body = (pHeader->ImgLen < Limit) ? pHeader->ImgLen : Limit;
    UINT64 Pages = VantaCeilDivU32(Body, PageSize());
    if (Pages == 0U) {
        Pages = 1U;
    }
    if (Bootstrap && Pages < _VantaRTSL_NandCtrl.BstPageCount) {
        Pages = _VantaRTSL_NandCtrl.BstPageCount;
    }
    return VANTA_IMG_HEADER_SIZE + Pages * PageSize();
}

// Header display and checks before anything is written: the image must lie in DRAM and pass
// the validation, whose length bound (the configured partition size) comes before the CRC.
// The length message of a user partition has no leading carriage return.
int CheckImage(UINT8* pImage, int PartID, const VANTA_PARTITION_CONFIG_s* pConfig, bool Bootstrap, bool UserPart)
{
    const VANTA_IMG_HEADER Header = FlashFwProg_ReadImgHeader(pImage);
    BldShowImgHeader(&Header);
    UINT32 Addr = static_cast<UINT32>(VantaPort_PtrToAddr(pImage));
    if (BldIsDramRange(Addr, ImageMemSpan(&Header, pConfig->ByteCount, Bootstrap)) == 0) {
        VantaRTSL_UartPrintf("\rImage at 0x%08x does not fit in DRAM\r\n", Addr);
        return VANTA_RC_TOO_LONG;
    }
    UINT32 Region = (pConfig->ByteCount > 0xFFFFFFFFU - VANTA_IMG_HEADER_SIZE)
                        ? 0xFFFFFFFFU
                        : pConfig->ByteCount + VANTA_IMG_HEADER_SIZE;
    const char* pName = (pConfig->pPartitionName != NULL) ? pConfig->pPartitionName : "";
    int Rc = FlashFwProg_ValidateImgInRegionCr(pImage, Region, UserPart ? 1 : 0, static_cast<UINT32>(PartID), pName,
                                               UserPart ? 0 : 1);
    if (Rc != 0) {
        VantaRTSL_UartPrintf("\rInvalid FW image\r\n");
    }
    return Rc;
}

void ShowProgress(UINT32 Percent)
{
    char Text[64];
    snprintf(Text, sizeof(Text), "\rprogress: %d", static_cast<int>(Percent));
    VantaRTSL_UartPrintf("%s", Text);
}

const VANTA_NAND_WRITER_s* Writer(void)
{
    static VANTA_NAND_WRITER_s BldWriter = {NULL, BldProgZeroBuf, ShowProgress, 0U};
    BldWriter.pChkBuf = BldProgChkBuf();
    return &BldWriter;
}

// The shell's partition programming: its writer, the stored attribute is the image header's
// Flag word, and each system image writes block 0 at once.
VANTA_NAND_PROGRAM_RESULT_s Program(int PartFlag, int PartID, UINT32 Cursor, UINT8* pImage)
{
    const VANTA_IMG_HEADER Header = FlashFwProg_ReadImgHeader(pImage);
    const VANTA_NAND_IMAGE_s Image = {pImage + VANTA_IMG_HEADER_SIZE, Header.ImgLen, Header.MemAddr, Header.Crc32,
                                      Header.Flag};
    const VANTA_NAND_PROGRAM_s Shell = {Writer(), 1U, 0U, NULL, NULL};
    return VantaRTSL_NandProgramPartition(PartFlag, static_cast<UINT32>(PartID), Cursor, &Image, &Shell);
}

}  // namespace

int BldFwProgInitPtbBbt(void)
{
    VantaRTSL_NandReadSysPartitionTable(NULL);
    VantaRTSL_UartPrintf("Crc32 start.\r\n");
    if (VantaRTSL_NandSysPtbIsUsable(BldGetSysPtb()) == 1) {
        return 0;
    }
    VantaRTSL_UartPrintf("Created BBT start.\r\n");
    BldClearPartTables();
    if (VantaRTSL_NandCreateBBT() == VANTA_RC_FAILED) {
        VantaRTSL_UartPrintf("Created BBT failed.\r\n");
        return VANTA_RC_FAILED;
    }
    VantaRTSL_UartPrintf("Created PBT start.\r\n");
    BldFwProgCreatePtb();
    VantaRTSL_UartPrintf("write PBT start.\r\n");
    return VantaRTSL_NandWriteSysPartitionTable(NULL) | VantaRTSL_NandWriteUserPartitionTable(NULL);
}

int BldFwProgCreatePtb(void)
{
    int Rc = VantaRTSL_NandCreatePTB();
    // The shell's tables keep the fill's user-table magic.
    BldGetUserPtb()->PtbMagic = VANTA_NAND_USER_PTB_MAGIC_UNSET;
    return Rc;
}

int BldFwProgWriteBlocks(const UINT8* pData, UINT32 Size, UINT32 StartBlk, UINT32 NumBlk)
{
    return VantaRTSL_NandWriteBlocks(pData, Size, StartBlk, NumBlk, Writer());
}

void BldShowImgHeader(const VANTA_IMG_HEADER* pHeader)
{
    FlashFwProg_ShowImgHeaderMasked(pHeader, 0xFFFFFFFFU);
}

int BldFwProgSysPartition(int PartID, UINT8* pImage)
{
    if (PartID < 0 || PartID >= VANTA_NUM_SYS_PARTITION) {
        return VANTA_RC_FAILED;
    }
    bool Bootstrap = (PartID == VANTA_SYS_PARTITION_BOOTSTRAP);
    int Rc = CheckImage(pImage, PartID, &_VantaRTSL_NandCtrl.pSysPartConfig[PartID], Bootstrap, false);
    if (Rc != 0) {
        return Rc;
    }
    VantaRTSL_UartPrintf("\rProgram image to NAND flash ...\r\n");
    VANTA_NAND_PROGRAM_RESULT_s Result = Program(0, PartID, 0U, pImage);
    return VantaRTSL_NandAfterTableWrite(Result.ImageRc, Result.TableRc);
}

int BldFwProgUserPartition(int PartID, UINT8* pImage)
{
    UINT32 Cursor = 0;
    if (VantaRTSL_NandUserPartitionCursor(static_cast<UINT32>(PartID), &Cursor) != 0) {
        return VANTA_RC_FAILED;
    }
    int Rc = CheckImage(pImage, PartID, &_VantaRTSL_NandCtrl.pUserPartConfig[PartID], false, true);
    if (Rc != 0) {
        return Rc;
    }
    VantaRTSL_UartPrintf("\rProgram image to NAND flash ...\r\n");
    VANTA_NAND_PROGRAM_RESULT_s Result = Program(1, PartID, Cursor, pImage);
    return VantaRTSL_NandAfterTableWrite(Result.ImageRc, Result.TableRc);
}
