// SD host driver: command issue, ADMA2 descriptor chains, PHY reset and disable, card clock.
#include "VantaRTSL_SD.h"

#include "VantaCSL_RCT.h"
#include "VantaCSL_SD.h"
#include "VantaRTSL_Cache.h"
#include "VantaRTSL_MMU.h"

// One descriptor table per channel; the host fetches it by DMA, so it sits on its own lines.
alignas(64) static VANTA_SD_ADMA_DESCRIPTOR_u SdAdmaDescTable[VANTA_NUM_SD_CHANNEL][VANTA_SD_ADMA_MAX_DESCRIPTORS];

// The CPU fills a channel's descriptors through these pointers; the host is given the same table
// by its bus address, from SdPhysAddr.
VANTA_SD_ADMA_DESCRIPTOR_u* const _pVantaSD_AdmaDesc[VANTA_NUM_SD_CHANNEL] = {
    SdAdmaDescTable[0],
    SdAdmaDescTable[1],
};

static const UINT32 kSdMaxBlkSize = 0x1fffU;   // 13-bit block size field
static const UINT32 kSdMaxBlkCount = 0xffffU;  // 16-bit block count field
static const UINT32 kSdDataTimeout = 14U;

// The bus address the host's DMA is given for memory the CPU addresses as pMem.
static UINT32 SdPhysAddr(const void* pMem)
{
    // Descriptors and AdmaAddr hold 32-bit addresses, so the translated address is cut to that
    // width: buffers and tables must lie below 4 GiB in physical memory.
    return static_cast<UINT32>(VantaMmuVirtToPhysAddr(VantaPort_PtrToAddr(pMem)));
}

// Number of descriptors the data of pCmd needs, or 0 when the transfer does not fit the host's
// block size and count fields or the descriptor table.
static UINT32 SdDescriptorCount(const VANTA_SD_CMD_CONFIG_s* pCmd)
{
    // A negative NumBlk becomes a huge unsigned value here and fails the count test as well.
    if (pCmd->BlkSize == 0U || pCmd->BlkSize > kSdMaxBlkSize || static_cast<UINT32>(pCmd->NumBlk) > kSdMaxBlkCount) {
        return 0U;
    }
    UINT32 Length = static_cast<UINT32>(pCmd->BlkSize) * static_cast<UINT32>(pCmd->NumBlk);  // below 2^29
    // Rounds up to whole 64 KiB pieces: 128 blocks of 512 bytes are 65536 bytes and need 1
    // descriptor, 129 blocks are 66048 bytes and need 2.
    UINT32 Count = (Length + VANTA_SD_ADMA_MAX_LENGTH - 1U) / VANTA_SD_ADMA_MAX_LENGTH;
    // 128 descriptors cover 8 MiB, which is 16384 blocks of 512 bytes; one block more is refused
    // although the count field could hold it.
    return (Count > VANTA_SD_ADMA_MAX_DESCRIPTORS) ? 0U : Count;
}

// Builds the chain of 64 KiB pieces of the data buffer and points the host at it.
static void SdSetUpAdma(VANTA_SD_CHANNEL_e SdChanNo, const VANTA_SD_CMD_CONFIG_s* pCmd, UINT32 NumDesc)
{
    VANTA_SD_REG_s* pSdReg = _pVantaSD_Reg[SdChanNo];
    VANTA_SD_ADMA_DESCRIPTOR_u* pDesc = _pVantaSD_AdmaDesc[SdChanNo];
    UINT32 Length = static_cast<UINT32>(pCmd->BlkSize) * static_cast<UINT32>(pCmd->NumBlk);
    UINT32 BufAddr = SdPhysAddr(pCmd->pDataBuf);
    UINT32 Remaining = Length;

    for (UINT32 k = 0; k < NumDesc; k++) {
        // Starting from zero leaves Length at 0 in every piece but the last, which the host takes
        // as the full 65536 bytes.
        VANTA_SD_ADMA_DESCRIPTOR_u Desc = {};
        Desc.Bits.SysMemAddr = BufAddr + VANTA_SD_ADMA_MAX_LENGTH * k;
        // An exact 64 KiB rest is the last piece too, and its length is masked to 0, the code for
        // 65536. For 66048 bytes, descriptor 0 keeps Length 0 and descriptor 1 gets 512 with the
        // end flag. Without that flag the host would run on into old entries of the table.
        if (Remaining <= VANTA_SD_ADMA_MAX_LENGTH) {
            Desc.Bits.Length = Remaining & 0xffffU;
            Desc.Bits.AttributeEnd = 1U;
        } else {
            Remaining -= VANTA_SD_ADMA_MAX_LENGTH;
        }
        Desc.Bits.AttributeValid = 1U;
        Desc.Bits.AttributeAct = VANTA_SD_ADMA_ACT_TRANSFER;
        pDesc[k] = Desc;
    }
    // The host reads the table from memory, so the new entries must leave the data cache before
    // the command is issued.
    VantaRTSL_CacheCleanDataCacheRange(pDesc, NumDesc * sizeof(VANTA_SD_ADMA_DESCRIPTOR_u));
    VantaReg_WriteData(&pSdReg->AdmaAddr, SdPhysAddr(pDesc));

    VantaCSL_SdSetBlkSize(pSdReg, pCmd->BlkSize);
    VANTA_SD_BLK_CTRL_REG_u BlkCtrl = VantaReg_Read(&pSdReg->BlkCtrl);
    BlkCtrl.Bits.BlkCount = static_cast<UINT32>(pCmd->NumBlk);
    VantaReg_Write(&pSdReg->BlkCtrl, BlkCtrl);

    VANTA_SD_MISC_CTRL1_REG_u MiscCtrl1 = VantaReg_Read(&pSdReg->MiscCtrl1);
    MiscCtrl1.Bits.DataTimeoutCounter = kSdDataTimeout;
    VantaReg_Write(&pSdReg->MiscCtrl1, MiscCtrl1);

    VANTA_SD_MISC_CTRL0_REG_u MiscCtrl0 = VantaReg_Read(&pSdReg->MiscCtrl0);
    MiscCtrl0.Bits.DmaSelect = 1U;
    VantaReg_Write(&pSdReg->MiscCtrl0, MiscCtrl0);
    VantaCSL_SdSetHostBusWidth(pSdReg, _VantaRTSL_SdCtrl[SdChanNo].BusWidth);

    // Before a read the buffer's lines are flushed, so that no dirty line is written back later
    // over data the host has stored. Before a write they are cleaned, so that the host fetches
    // what the CPU wrote.
    if (pCmd->DataDirection == VANTA_SD_READ_DATA) {
        VantaRTSL_CacheFlushDataCacheRange(pCmd->pDataBuf, Length);
    } else {
        VantaRTSL_CacheCleanDataCacheRange(pCmd->pDataBuf, Length);
    }
}

// Only builds the word and touches no register; VantaRTSL_SdSendCmd writes it as its last step.
static VANTA_SD_TRANSFER_CTRL_REG_u SdTransferWord(const VANTA_SD_CMD_CONFIG_s* pCmd, bool DataCmd)
{
    VANTA_SD_TRANSFER_CTRL_REG_u Word = {};
    Word.Bits.CmdIndex = pCmd->CmdIdx;
    Word.Bits.ResponseType = pCmd->ResponseType;
    if (DataCmd) {
        Word.Bits.DmaEnable = 1U;
        Word.Bits.DataPresent = 1U;
        Word.Bits.DataTransferDir = (pCmd->DataDirection == VANTA_SD_READ_DATA) ? 1U : 0U;
        // A single block leaves the three multi-block bits clear, so no automatic CMD12 follows
        // it.
        if (pCmd->NumBlk != 1) {
            Word.Bits.MultiBlkEnable = 1U;
            Word.Bits.BlkCountEnable = 1U;
            // CMD53, the SDIO block transfer, ends by its own block count and takes no CMD12 stop
            // command.
            Word.Bits.AutoCmd12Enable = (pCmd->CmdIdx != 53U) ? 1U : 0U;
        }
    }
    // CMD1, CMD5 and ACMD41 answer with an R3/R4 response that carries no CRC or index.
    if (pCmd->CmdIdx != 41U && pCmd->ResponseType != VANTA_SD_RESPONSE_NONE && pCmd->CmdIdx != 1U &&
        pCmd->CmdIdx != 5U) {
        Word.Bits.CmdCrcCheckEnable = 1U;
        // A 136-bit response has no command index to compare, but its CRC is still checked.
        Word.Bits.CmdIndexCheckEnable = (pCmd->ResponseType != VANTA_SD_RESPONSE_136BIT) ? 1U : 0U;
    }
    return Word;
}

// Checks the request first, then waits for the lines, sets up the data and issues the command. A
// request that cannot be carried out is refused before any host register is written.
int VantaRTSL_SdSendCmd(VANTA_SD_CHANNEL_e SdChanNo)
{
    if (SdChanNo >= VANTA_NUM_SD_CHANNEL) {
        return -1;
    }
    VANTA_SD_REG_s* pSdReg = _pVantaSD_Reg[SdChanNo];
    const VANTA_SD_CMD_CONFIG_s* pCmd = &_VantaRTSL_SdCtrl[SdChanNo].CmdConfig;
    // Both a block count and a buffer are needed; with either missing the command goes out without
    // data.
    bool DataCmd = (pCmd->NumBlk > 0) && (pCmd->pDataBuf != NULL);
    UINT32 NumDesc = DataCmd ? SdDescriptorCount(pCmd) : 0U;

    if (DataCmd && NumDesc == 0U) {
        return -1;
    }
    if (VantaCSL_SdWaitCmdLineReady(pSdReg) == 0) {
        return -1;
    }
    // The data line matters to data commands only. It must be free before the set-up, which
    // rewrites the address, block and DMA registers that a running transfer uses.
    if (DataCmd) {
        if (VantaCSL_SdWaitDataLineReady(pSdReg) == 0) {
            return -1;
        }
        SdSetUpAdma(SdChanNo, pCmd, NumDesc);
    }
    // The argument goes in before the transfer word, because writing that word issues the command.
    VantaReg_WriteData(&pSdReg->CmdArgument, pCmd->Argument);
    VantaReg_Write(&pSdReg->TransferCtrl, SdTransferWord(pCmd, DataCmd));
    return 0;
}

int VantaRTSL_SdSendCMD0(VANTA_SD_CHANNEL_e SdChanNo, UINT32 Cmd0Arg)
{
    if (SdChanNo >= VANTA_NUM_SD_CHANNEL) {
        return -1;
    }
    // Clearing the record gives command index 0, no response and no data, and it discards the
    // settings of the channel's previous command.
    VANTA_SD_CMD_CONFIG_s* pCmd = &_VantaRTSL_SdCtrl[SdChanNo].CmdConfig;
    *pCmd = VANTA_SD_CMD_CONFIG_s{};
    pCmd->Argument = Cmd0Arg;
    return VantaRTSL_SdSendCmd(SdChanNo);
}

// Any channel other than 0 selects the registers of channel 1, so callers check the range first.
static volatile UINT32* SdPhyCtrl0(VANTA_SD_CHANNEL_e SdChanNo)
{
    return (SdChanNo == VANTA_SD_CHANNEL0) ? &_pVantaRCT_Reg->Sd0PhyCtrl0 : &_pVantaRCT_Reg->Sd1PhyCtrl0;
}

static volatile UINT32* SdPhyCtrl2(VANTA_SD_CHANNEL_e SdChanNo)
{
    return (SdChanNo == VANTA_SD_CHANNEL0) ? &_pVantaRCT_Reg->Sd0PhyCtrl2 : &_pVantaRCT_Reg->Sd1PhyCtrl2;
}

// Clock output, data/command path and DLL bypassed, one step at a time.
int VantaRTSL_SDPhyReset(VANTA_SD_CHANNEL_e SdChanNo)
{
    if (SdChanNo >= VANTA_NUM_SD_CHANNEL) {
        return -1;
    }
    volatile UINT32* pCtrl0 = SdPhyCtrl0(SdChanNo);
    // Writing zero first clears every field, so the three bypass bits are then set from a known
    // state.
    VANTA_SD_PHY_CTRL0_REG_u Phy = {};
    VantaReg_WriteData(pCtrl0, Phy.Data);

    // Each step reads the register back, which carries the bits set so far into the next write.
    Phy.Data = VantaReg_ReadData(pCtrl0);
    Phy.Bits.SdClkOutBypass = 1U;
    VantaReg_WriteData(pCtrl0, Phy.Data);

    Phy.Data = VantaReg_ReadData(pCtrl0);
    Phy.Bits.SdDataCmdBypass = 1U;
    VantaReg_WriteData(pCtrl0, Phy.Data);

    Phy.Data = VantaReg_ReadData(pCtrl0);
    Phy.Bits.SdDllBypass = 1U;
    VantaReg_WriteData(pCtrl0, Phy.Data);
    return 0;
}

int VantaRTSL_SDPhyDisable(VANTA_SD_CHANNEL_e SdChanNo)
{
    if (SdChanNo >= VANTA_NUM_SD_CHANNEL) {
        return -1;
    }
    // The reset that follows leaves the PHY bypassed. Its result can be ignored, since it fails
    // only for an unknown channel and that is ruled out above.
    VantaReg_WriteData(SdPhyCtrl2(SdChanNo), 0U);
    VantaRTSL_SDPhyReset(SdChanNo);
    VantaCSL_SDSetRdLatencyCtrl(_pVantaSD_Reg[SdChanNo], 0U);
    return 0;
}

int VantaRTSL_SdClockEnable(VANTA_SD_CHANNEL_e SdChanNo, UINT32 Enable)
{
    if (SdChanNo >= VANTA_NUM_SD_CHANNEL) {
        return -1;
    }
    return VantaCSL_SdClockEnable(_pVantaSD_Reg[SdChanNo], Enable);
}
