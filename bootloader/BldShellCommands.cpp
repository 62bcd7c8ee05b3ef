// Commands of the interactive shell. A missing or unknown word ends a command without effect,
// unless the command says otherwise.
#include "BldShellCommands.h"

#include <string.h>

#include "BldBootMode.h"
#include "BldErase.h"
#include "BldFwProg.h"
#include "BldPartTables.h"
#include "BldRamLayout.h"
#include "BldShell.h"
#include "VantaPort.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_UART.h"

namespace {

// Carries out the shell's commands, each pulling its arguments one at a time from the strtok
// position that the dispatcher left behind. Words are therefore consumed in line order and cannot
// be looked at twice. The memory commands test an address against the MMU's region maps before
// touching it, erasing needs both partition tables intact, and programming first prepares the
// tables and only then reads its remaining words. Partition words are turned into ids here, and
// the erase, programming and display routines work from those ids or from the table entries they
// select.
const char kShowUsage[] =
    "Usage 1: show ptb\r\nShow partition table info\r\nUsage 2: show "
    "[bst|bld|fw|atf|hyp|sys|rom|dsp|linux|rfs|hiber|stg1|stg2|vri|vendor|pref|cal|all]\r\nShow single or multiple "
    "partition(s) info\r\n";
const char kEraseUsage[] =
    "Usage 1: erase all\r\nErase all the blocks\r\nUsage 2: erase "
    "[bst|bld|fw|atf|hyp|sys|rom|dsp|linux|rfs|hiber|stg1|stg2|vri|vendor|pref|cal]\r\nErase single partition\r\n";

const char kReadUsage[] = "Usage: readl [address]\r\nRead the 32-bit word at [address]\r\n";
const char kWriteUsage[] =
    "Usage: writel [address] [value]\r\nWrite [value] as a 32-bit word at [address] and show the word read back\r\n";
const char kFwProgUsage[] =
    "Usage 1: fwprog sys [bst|bld] [address]\r\nUsage 2: fwprog user [sys|dsp|rom|cal|prf] [address]\r\nProgram the "
    "image at [address] into a partition\r\n";

// Depends on strtok's hidden state: a strtok call with a new string between two words of a command
// would lose the rest of the line. NULL means the line is used up.
const char* NextWord(void)
{
    return strtok(NULL, " ");
}

// A missing word matches nothing, so callers can compare the result of NextWord without testing it
// for NULL first.
bool Is(const char* pWord, const char* pText)
{
    return pWord != NULL && strcmp(pWord, pText) == 0;
}

// An address or value word: kNoWord when the line has none, kRefused (after the error line
// and the command's usage line) when the word is not a number, or an address wider than 32
// bits. A value keeps its low 32 bits.
enum NumberWord { kNoWord, kNumber, kRefused };

// *pValue is written only when kNumber is returned, so callers must test the result before using
// it. For 0x100000001 an address is refused, while a value is stored as 1.
NumberWord NextNumber(UINT32* pValue, const char* pUsage, bool Address)
{
    const char* pWord = NextWord();
    if (pWord == NULL) {
        return kNoWord;
    }
    UINT64 Number = 0;
    bool IsNumber = (BldParseNumber(pWord, &Number) == 0);
    if (!IsNumber || (Address && Number > 0xFFFFFFFFULL)) {
        VantaRTSL_UartPrintf(Address ? "Error: '%s' is not a 32-bit address.\r\n" : "Error: '%s' is not a number.\r\n",
                             pWord);
        VantaRTSL_UartPrintf("%s", pUsage);
        return kRefused;
    }
    *pValue = static_cast<UINT32>(Number);
    return kNumber;
}

// The whole four-byte word must fit, not just its first byte. With a region at 0x1000 of size
// 0x100, address 0x10FC gives 0xFC + 4 = 0x100 and passes, while 0x10FE gives 0x102 and fails. The
// start is compared first so that the subtraction cannot go below zero.
bool InRegion(const VANTA_MMU_MAP_INFO_s& Region, UINT32 Addr)
{
    UINTPTR Start = reinterpret_cast<UINTPTR>(Region.pVirtAddr);
    return Addr >= Start && Addr - Start + 4U <= Region.Size;
}

// How a word at Addr is reached: 1 a register of the device map, 2 mapped memory, 0 neither
// (or not word aligned), which would fault.
int WordKind(UINT32 Addr)
{
    if ((Addr & 3U) != 0U) {
        return 0;
    }
    // The device map is searched before the memory map, so an address found in both is treated as
    // a register.
    for (int i = 0; i < VANTA_MMU_NUM_MMIO_REGION; i++) {
        if (InRegion(_VantaMmuMmioMap[i], Addr)) {
            return 1;
        }
    }
    for (int i = 0; i < VantaMmuUserCtrl.MemMapNumRegion; i++) {
        if (InRegion(VantaMmuUserCtrl.pMemMapInfo[i], Addr)) {
            return 2;
        }
    }
    return 0;
}

// Has to pass before ReadWord or WriteWord is called, as those two treat every address that is not
// a register as plain memory.
bool CheckWordAddr(UINT32 Addr)
{
    if (WordKind(Addr) == 0) {
        VantaRTSL_UartPrintf("Error: 0x%08x is not a mapped, word-aligned address.\r\n", Addr);
        return false;
    }
    return true;
}

UINT32 ReadWord(UINT32 Addr)
{
    if (WordKind(Addr) == 1) {
        return VantaPort_RegRead32(Addr);
    }
    // The volatile access makes the load really happen each time, so a word shown after a write
    // comes from its address and not from a value the compiler still holds.
    return *VantaAddr<volatile UINT32>(Addr);
}

void WriteWord(UINT32 Addr, UINT32 Value)
{
    if (WordKind(Addr) == 1) {
        VantaPort_RegWrite32(Addr, Value);
    } else {
        *VantaAddr<volatile UINT32>(Addr) = Value;
    }
}

void ShowWord(UINT32 Addr)
{
    VantaRTSL_UartPrintf("0x%08x: 0x%08x\r\n", Addr, ReadWord(Addr));
}

// A word that fits no partition prints nothing. Entries without an image are passed over silently,
// since the result of BldShowImgInfo is not used.
void ShowImages(const char* pWord)
{
    bool All = Is(pWord, "all");
    for (UINT32 id = 0; id < VANTA_NUM_SYS_PARTITION; id++) {
        if (All || Is(pWord, BldSysPartWordTable[id])) {
            BldShowImgInfo(BldGetSysPartEntry(id));
        }
    }
    for (UINT32 id = 0; id < VANTA_NUM_USER_PARTITION; id++) {
        if (All || Is(pWord, BldUserPartWordTable[id])) {
            BldShowImgInfo(BldGetUserPartEntry(id));
        }
    }
}

bool TablesValid(void)
{
    if (BldIsSysPtbValid() == 1 && BldIsUserPtbValid() == 1) {
        return true;
    }
    VantaRTSL_UartPrintf("Error: the partition tables are not valid; nothing is erased.\r\n");
    return false;
}

// The erase call stands behind the word test in the same condition, so only a matching partition
// is touched. No word occurs in both tables, hence one line erases at most one partition. A failed
// erase prints no line here.
void EraseByWord(const char* pWord)
{
    for (UINT32 id = 0; id < VANTA_NUM_SYS_PARTITION; id++) {
        if (Is(pWord, BldSysPartWordTable[id]) && BldEraseSysPartition(id) == 0) {
            VantaRTSL_UartPrintf("Sys partition '%s'%u erase done!!\r\n", pWord, id);
        }
    }
    for (UINT32 id = 0; id < VANTA_NUM_USER_PARTITION; id++) {
        if (Is(pWord, BldUserPartWordTable[id]) && BldEraseUserPartition(id) == 0) {
            VantaRTSL_UartPrintf("User partition '%s'(%u) erase done!!\r\n", pWord, id);
        }
    }
}

// Partition ids that "fwprog" accepts; -1 for any other word.
int SysProgId(const char* pWord)
{
    // Of the system partitions only these two can be programmed; "fw", "atf" and "hyp" give -1
    // although other commands know them.
    if (Is(pWord, "bst")) {
        return VANTA_SYS_PARTITION_BOOTSTRAP;
    }
    if (Is(pWord, "bld")) {
        return VANTA_SYS_PARTITION_BOOTLOADER;
    }
    return -1;
}

// Has its own word list, separate from BldUserPartWordTable: "cal" and "prf" are accepted here,
// while that table's "calib" and "pref" give -1.
int UserProgId(const char* pWord)
{
    static const struct {
        const char* pWord;
        int Id;
    } kWords[] = {
        {"sys", VANTA_USER_PARTITION_SYS_SOFTWARE}, {"dsp", VANTA_USER_PARTITION_DSP_uCODE},
        {"rom", VANTA_USER_PARTITION_SYS_DATA},     {"cal", VANTA_USER_PARTITION_CALIBRATION_DATA},
        {"prf", VANTA_USER_PARTITION_USER_SETTING},
    };
    for (const auto& Word : kWords) {
        if (Is(pWord, Word.pWord)) {
            return Word.Id;
        }
    }
    return -1;
}

}  // namespace

void BldCmdHelp(void)
{
    const char* pWord = NextWord();
    if (Is(pWord, "show")) {
        VantaRTSL_UartPrintf("%s", kShowUsage);
    } else if (Is(pWord, "erase")) {
        VantaRTSL_UartPrintf("%s", kEraseUsage);
    } else {
        VantaRTSL_UartPrintf(
            "Usage: help [command]\r\nGet help on [command], or a list of supported commands if a "
            "command is omitted.\r\n");
        VantaRTSL_UartPrintf("The following commands are supported:\r\n");
        VantaRTSL_UartPrintf("\thelp\r\n\tboot\r\n\tshow\r\n\terase\r\n\treadl\r\n\twritel\r\n\tfwprog\r\n");
    }
}

void BldCmdShow(void)
{
    const char* pWord = NextWord();
    if (pWord == NULL) {
        return;
    }
    if (Is(pWord, "mmu")) {
        BldShowMemMap();
    } else if (Is(pWord, "ptb")) {
        BldShowPtb();
    } else if (Is(pWord, "bbt")) {
        BldShowBadBlocks();
    } else {
        // The three fixed words are tested first; everything else is taken as a partition word or
        // "all".
        ShowImages(pWord);
    }
}

void BldCmdErase(void)
{
    const char* pWord = NextWord();
    // The table check covers "erase all" as well as single partitions. It comes after the test for
    // a missing word, so a bare "erase" prints no error.
    if (pWord == NULL || !TablesValid()) {
        return;
    }
    if (Is(pWord, "all")) {
        if (BldEraseAll() == 0) {
            VantaRTSL_UartPrintf("NVM erase done!!\r\n");
        }
    } else {
        EraseByWord(pWord);
    }
}

void BldCmdMagic(void)
{
    const char* pWord = NextWord();
    if (Is(pWord, "warmboot")) {
        BldSetWarmBootMagic();
    } else if (Is(pWord, "sus2ram")) {
        BldSetSuspendToRamMagic();
    } else if (Is(pWord, "clear")) {
        BldClearMagic();
    }
    // The state is read back after any change and also when no known word was given, so a bare
    // "magic" is a query. The warm boot code is tested first.
    if (BldIsWarmBootMagicSet() == 1) {
        VantaRTSL_UartPrintf("Warm boot magic code is set!\r\n");
    } else if (BldIsSuspendToRam() == 1) {
        VantaRTSL_UartPrintf("Suspend-to-RAM magic code is set!\r\n");
    } else {
        VantaRTSL_UartPrintf("Unknown magic code!\r\n");
    }
}

void BldCmdRead(void)
{
    UINT32 Addr;
    if (NextNumber(&Addr, kReadUsage, true) == kNumber && CheckWordAddr(Addr)) {
        ShowWord(Addr);
    }
}

void BldCmdWrite(void)
{
    UINT32 Addr;
    // The address is fully checked before the value word is fetched, so a bad address ends the
    // command with nothing written.
    if (NextNumber(&Addr, kWriteUsage, true) != kNumber || !CheckWordAddr(Addr)) {
        return;
    }
    UINT32 Value;
    NumberWord Given = NextNumber(&Value, kWriteUsage, false);
    if (Given == kRefused) {
        return;
    }
    // Without a value word nothing is written and the command acts like "readl". A refused value
    // has already returned above.
    if (Given == kNumber) {
        WriteWord(Addr, Value);
    }
    ShowWord(Addr);
}

void BldCmdFwProg(void)
{
    const char* pTable = NextWord();
    bool Sys = Is(pTable, "sys");
    if (!Sys && !Is(pTable, "user")) {
        return;
    }
    VantaRTSL_UartPrintf("Init PBTBBT start.\r\n");
    // Runs before the partition and address words are looked at, so a mistyped partition is
    // noticed only after this step. The later NextWord calls rely on it leaving strtok's position
    // alone.
    if (BldFwProgInitPtbBbt() != 0) {
        return;
    }
    const char* pPart = NextWord();
    int Id = Sys ? SysProgId(pPart) : UserProgId(pPart);
    UINT32 Addr;
    // An unknown or missing partition returns quietly before the address is parsed. Addr is set
    // only if NextNumber gives kNumber.
    if (Id < 0 || NextNumber(&Addr, kFwProgUsage, true) != kNumber) {
        return;
    }
    // The span tested is that of the image header, starting at the given address.
    if (BldIsDramRange(Addr, VANTA_IMG_HEADER_SIZE) == 0) {
        VantaRTSL_UartPrintf("Error: image address 0x%08x is outside DRAM.\r\n", Addr);
        return;
    }
    UINT8* pImage = VantaAddr<UINT8>(Addr);
    if (Sys) {
        BldFwProgSysPartition(Id, pImage);
    } else {
        BldFwProgUserPartition(Id, pImage);
    }
}
