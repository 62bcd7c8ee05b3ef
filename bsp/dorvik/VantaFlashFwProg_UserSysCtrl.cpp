// The flash programmer: bring-up in its fixed order, then one programming run over the payload
// images (show, validate, program, record), the report and the return to the USB boot code.
#include "VantaFlashFwProg_UserSysCtrl.h"

#include "VantaFlashFwProg_Image.h"
#include "VantaFlashFwProg_LoadRange.h"
#include "VantaFlashFwProg_NAND.h"
#include "VantaFlashFwProg_Payload.h"
#include "VantaFlashFwProg_Result.h"
#include "VantaFlashFwProg_UsbReturn.h"
#include "VantaNAND_FS33ND01GS1.h"
#include "VantaNAND_UserPartConfig.h"
#include "VantaPort.h"
#include "VantaRTSL_GPIO.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_PLL.h"
#include "VantaReturnCode.h"
#include "bsp.h"

extern "C" {

// Programs the images of a firmware payload into NAND partitions and reports the outcome of each.
// Start-up sets the MMU, clocks, pins and console in turn, and then a single run opens the device,
// collects the address and length of each image and handles system partitions before user ones. A
// length of zero means no image and skips the partition. A failed image is recorded and the run
// goes on with the next, so one bad image does not stop the others. Control then passes back to
// the USB boot code.
char VantaUartPrintBuf[VANTA_FWPROG_PRINT_BUF_SIZE];
UINT8 VantaUartRxRingBuf[VANTA_FWPROG_RX_RING_BUF_SIZE];

// The ring's size and address must stay in step with the array above, as the UART driver gets them
// only through this structure.
VANTA_UART_CONFIG_s VantaUartConfig = {
    115200,
    VANTA_UART_DATA_8_BIT,
    VANTA_UART_PARITY_NONE,
    VANTA_UART_STOP_1_BIT,
    VANTA_UART_FLOW_CTRL_NONE,
    0,
    VANTA_FWPROG_RX_RING_BUF_SIZE,
    VantaUartRxRingBuf,
    NULL,
};

}  // extern "C"

namespace {

const VANTA_NAND_CONFIG_s FwProgNandConfig = {
    &VantaNAND_DevInfo,
    VantaNAND_SysPartConfig,
    VantaNAND_UserPartConfig,
};

// A loop count, not a time, so the length of the pause depends on the CPU's speed.
const UINT32 kPauseSpinCount = 0x400000U;

void ShowTitle()
{
    VantaRTSL_UartPrintf("\r\n");
    VantaRTSL_UartPrintf("----------------------------------------------------------------\r\n");
    VantaRTSL_UartPrintf(" NAND/eMMC/SPI-NOR Flash Programming Utility\r\n");
    VantaRTSL_UartPrintf("----------------------------------------------------------------\r\n");
}

// One image: shown, checked against its region, programmed when valid, recorded.
typedef int (*ProgramPartition_f)(int PartID, UINT8* pImage, UINT32 Len);

// Slot is the row in the result table and PartID the id within its own partition table. They
// differ for user partitions, whose ids overlap those of the system partitions.
void ProcessImage(int PartFlag, UINT32 PartID, UINT32 Slot, const char* pName, UINT32 ImageStart, UINT32 RegionLen,
                  ProgramPartition_f Program)
{
    UINT8* pImage = VantaAddr<UINT8>(ImageStart);

    VantaRTSL_UartPrintf("\r%s found in firmware!\r\n", pName);
    // The header is shown before validation, so the console has its fields even for an image that
    // is then refused.
    VANTA_IMG_HEADER Header = FlashFwProg_ReadImgHeader(pImage);
    FlashFwProg_ShowImgHeader(&Header);
    int Rc = FlashFwProg_ValidateImgInRegion(pImage, RegionLen, PartFlag, PartID, pName);
    // Only a negative code blocks programming. When it does, that code stays in Rc and is recorded
    // as the image's result; otherwise the programming result replaces it.
    if (Rc >= 0) {
        Rc = Program(static_cast<int>(PartID), pImage, RegionLen);
    }
    FlashFwProg_SetResult(Slot, PartID, Rc, RegionLen);
    FlashFwProg_ShowProgramResult(pName, Rc);
}

// An image of a set that the load-range rule refuses: nothing is written.
int RefuseImage([[maybe_unused]] int PartID, [[maybe_unused]] UINT8* pImage, [[maybe_unused]] UINT32 Len)
{
    return VANTA_RC_FAILED;
}

}  // namespace

extern "C" {

int VantaFlashFwProg_DeviceInit(void)
{
    // The driver is given a local copy, since the template is const and VantaRTSL_NandConfig is
    // passed a plain pointer.
    VANTA_NAND_CONFIG_s NandConfig = FwProgNandConfig;

    if (VantaRTSL_NandInit() != 0) {
        return VANTA_RC_FAILED;
    }
    // Set ahead of the configuration and table steps, so it is already in force when they run.
    VantaRTSL_NandSetWritePtbFlag(1);
    if (VantaRTSL_NandConfig(&NandConfig) != 0) {
        VantaRTSL_UartPrintf("\r\nWARNING: Incorrect NAND device info!!\r\n");
        return VANTA_RC_FAILED;
    }
    // A failure here only warns and the function still returns 0, so programming goes on. The two
    // earlier failures end the run.
    if (VantaRTSL_NandInitPtbBbt() != 0) {
        VantaRTSL_UartPrintf("\r\nWARNING: Incorrect NAND partition info!!\r\n");
    }
    return 0;
}

void FlashFwProg_TaskEntry(void)
{
    UINT32 SysImageStart[VANTA_NUM_SYS_PARTITION] = {};
    UINT32 SysPartLen[VANTA_NUM_SYS_PARTITION] = {};
    UINT32 UserImageStart[VANTA_NUM_USER_PARTITION] = {};
    UINT32 UserPartLen[VANTA_NUM_USER_PARTITION] = {};

    ShowTitle();
    if (VantaFlashFwProg_DeviceInit() != 0) {
        VantaRTSL_UartPrintf("\r\nERROR: Cannot access flash device!!\r\n");
        VantaPort_Halt();
    }

    FlashFwProg_GetImgInfo(SysImageStart, SysPartLen, UserImageStart, UserPartLen);
    FlashFwProg_InitResult();

    // The set is refused whole when the load ranges it leaves in the tables overlap.
    VANTA_PLOAD_PARTITION_s PayloadRegions;
    VantaFlashFwProg_FillPloadInfo(&PayloadRegions);
    bool Refused = FlashFwProg_CheckImageSet(SysImageStart, SysPartLen, UserPartLen, &PayloadRegions) != 0;
    ProgramPartition_f ProgramSys = Refused ? RefuseImage : VantaFwProg_ProgramSysPartition;
    ProgramPartition_f ProgramUser = Refused ? RefuseImage : VantaFwProg_ProgramUserPartition;

    for (UINT32 Id = 0; Id < VANTA_NUM_SYS_PARTITION; Id++) {
        if (SysPartLen[Id] != 0U) {
            ProcessImage(0, Id, Id, VantaFlashFwProg_GetSysPartitionName(Id), SysImageStart[Id], SysPartLen[Id],
                         ProgramSys);
        }
    }
    for (UINT32 Id = 1; Id < VANTA_NUM_USER_PARTITION; Id++) {
        if (UserPartLen[Id] != 0U) {
            ProcessImage(1, Id, VANTA_FWPROG_USER_RESULT_BASE + Id, VantaFlashFwProg_GetUserPartitionName(Id),
                         UserImageStart[Id], UserPartLen[Id], ProgramUser);
        }
    }

    // A device tree that comes without a kernel image is recorded as the kernel partition's.
    if (UserPartLen[VANTA_USER_PARTITION_LINUX_KERNEL] == 0U && end_dtb_image > begin_dtb_image) {
        const UINT32 Id = VANTA_USER_PARTITION_LINUX_KERNEL;
        UserPartLen[Id] = end_dtb_image - begin_dtb_image;
        int Rc = Refused ? VANTA_RC_FAILED : VantaFwProg_ProgramDeviceTreeOnly();
        FlashFwProg_SetResult(VANTA_FWPROG_USER_RESULT_BASE + Id, Id, Rc, UserPartLen[Id]);
        FlashFwProg_ShowProgramResult(VantaFlashFwProg_GetUserPartitionName(Id), Rc);
    }

    FlashFwProg_ShowReport(SysPartLen, UserPartLen);

    VantaPort_SpinLoop(kPauseSpinCount);
    VantaRTSL_UartPrintf("\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r");
    VantaPort_WaitForEvent();
}

int main(void)
{
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    VantaRTSL_PllInit(24000000, NULL);
    VantaRTSL_GpioInit(&GpioPinGrpConfig);
    VantaRTSL_UartInit();
    VantaRTSL_UartConfig(VANTA_UART_CHANNEL0, &VantaUartConfig);
    // Hands over the print buffer once the channel is configured; the first VantaRTSL_UartPrintf
    // must come after this.
    VantaRTSL_UartPrintfInit(VANTA_UART_CHANNEL0, static_cast<int>(sizeof(VantaUartPrintBuf)), VantaUartPrintBuf);
    // The escape sequence puts the terminal in replace mode, so new text overwrites a line instead
    // of pushing its old text to the right.
    VantaRTSL_UartPrintf("\033[4l");
    VantaRTSL_UartPrintf("\r\n");

    FlashFwProg_TaskEntry();
    // Reached only when the programming run returns; a device that cannot be opened takes the halt
    // path instead.
    VantaFlashFwProg_ReturnToUsb();
    return 0;
}

}  // extern "C"
