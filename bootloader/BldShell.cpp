// The auto-boot window and the interactive shell: a line editor polling UART0 directly, and
// the dispatch of each line's command word.
#include "BldShell.h"

#include <string.h>

#include "BldBoot.h"
#include "BldPower.h"
#include "BldRamLayout.h"
#include "BldShellCommands.h"
#include "VantaCSL_RCT.h"
#include "VantaCSL_UART.h"
#include "VantaPort.h"
#include "VantaRTSL_CPU.h"
#include "VantaRTSL_Cache.h"
#include "VantaRTSL_RCT.h"
#include "VantaRTSL_UART.h"

namespace {

// 32 ms of the 24 MHz reference clock.
constexpr UINT32 kAutoBootTicks = 0xBB7FFU;
// One byte of the buffer is kept for the NUL: after 1023 characters the terminator goes to index
// 1023, the last one.
constexpr UINT32 kMaxLineLen = BLD_SHELL_LINE_BUF_SIZE - 1U;

const char kBanner[] =
    "  __   __           _   _                 _   \r\n"
    "  \\ \\ / /_ _ _ _  | |_| |__  ___  ___  | |_ \r\n"
    "   \\ V / _` | ' \\ |  _| '_ \\/ _ \\/ _ \\ |  _|\r\n"
    "    \\_/\\__,_|_||_| \\__|_.__/\\___/\\___/  \\__|\r\n";

VANTA_UART_REG_s* Console(void)
{
    return _pVantaUART_Reg[VANTA_UART_CHANNEL0];
}

// The next received character, or -1 when none waits.
int PollChar(void)
{
    // The data register is read only once the status shows a byte waiting, so -1 can never be
    // mistaken for received data, which is not negative.
    if (VantaReg_Read(&Console()->LineStatus).Bits.DataReady == 0U) {
        return -1;
    }
    return static_cast<int>(VantaReg_Read(&Console()->DataBuf).Bits.DataByte);
}

void SetTimerCtrl(UINT32 Ctrl)
{
    VantaReg_WriteData(&_pVantaRCT_Reg->RctTimer0Ctrl, Ctrl);
}

// Counter 0 read while frozen, then left as it was.
UINT32 ReadTimer(void)
{
    // The control word is saved first because freezing overwrites it. Writing it back lets a
    // running counter run on and leaves a stopped one stopped.
    UINT32 Ctrl = VantaReg_ReadData(&_pVantaRCT_Reg->RctTimer0Ctrl);
    SetTimerCtrl(VANTA_RCT_TIMER_FREEZE);
    UINT32 Count = VantaReg_ReadData(&_pVantaRCT_Reg->RctTimer0Counter);
    SetTimerCtrl(Ctrl);
    return Count;
}

bool IsLineEnd(int c)
{
    return c == 0x0D || c == 0x0A;
}

bool IsLineChar(int c)
{
    // Punctuation and control bytes are dropped without echo, so a command word or number can hold
    // only letters and digits.
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Edits one line into pLine until a line end or the 1023rd character; returns its length.
UINT32 ReadLine(char* pLine)
{
    UINT32 Len = 0U;
    // A full buffer ends the line as a line end would, and characters that follow it become the
    // start of the next line.
    while (Len < kMaxLineLen) {
        int c = PollChar();
        if (c < 0) {
            continue;
        }
        if (IsLineEnd(c)) {
            // A terminal that sends CR and LF ends the line at the CR. The LF then yields an empty
            // line, which the shell answers with a new prompt.
            break;
        }
        if (c == 0x08) {
            if (Len > 0U) {
                // The stored character goes first, then the screen follows: step back, overwrite
                // with a blank, step back again. At length 0 nothing is printed, so the prompt
                // cannot be rubbed out.
                Len--;
                VantaRTSL_UartPrintf("\b \b");
            }
        } else if (IsLineChar(c)) {
            pLine[Len++] = static_cast<char>(c);
            UINT8 Echo = static_cast<UINT8>(c);
            VantaRTSL_UartWrite(VANTA_UART_CHANNEL0, 1, &Echo);
        }
    }
    pLine[Len] = '\0';
    return Len;
}

// Words are case-sensitive and must match in full, except that "read" and "write" match as
// prefixes, which is how "readl" and "writel" arrive here.
void Dispatch(const char* pCmd)
{
    if (strcmp(pCmd, "boot") == 0) {
        BldBootKernel();
    } else if (strcmp(pCmd, "help") == 0) {
        BldCmdHelp();
    } else if (strcmp(pCmd, "show") == 0) {
        BldCmdShow();
    } else if (strcmp(pCmd, "erase") == 0) {
        BldCmdErase();
    } else if (strcmp(pCmd, "magic") == 0) {
        BldCmdMagic();
    } else if (strncmp(pCmd, "read", 4) == 0) {
        BldCmdRead();
    } else if (strncmp(pCmd, "write", 5) == 0) {
        BldCmdWrite();
    } else if (strcmp(pCmd, "fwprog") == 0) {
        BldCmdFwProg();
    } else if (strcmp(pCmd, "poweroff") == 0) {
        VantaRTSL_PwcPowerOff();
    } else {
        VantaRTSL_UartPrintf("Error: '%s' is unknown command.\r\n", pCmd);
    }
}

__attribute__((noreturn)) void InteractiveShell(void)
{
    // The shell and everything it starts run with the data cache off; the MMU stays on.
    VantaRTSL_CacheFlushEntireDataCache();
    // The flush has to come first: with the cache off, loads go to memory and would miss data
    // still held only in dirty lines.
    VantaRTSL_CpuWriteSysCtrl(VantaRTSL_CpuReadSysCtrl() & ~static_cast<UINT64>(VANTA_SCTLR_DCACHE_ENABLE));

    VantaRTSL_UartPrintf("\033[4l");
    VantaRTSL_UartPrintf("\r\n");
    VantaRTSL_UartPrintf("%s", kBanner);
    VantaRTSL_UartPrintf("\r\n");
    BldShowMemMap();

    char* pLine = VantaAddr<char>(BLD_SHELL_LINE_BUF_ADDR);
    for (;;) {
        VantaRTSL_UartPrintf("\r\nvantboot> ");
        if (ReadLine(pLine) == 0U) {
            continue;
        }
        VantaRTSL_UartPrintf("\r\n");
        // strtok puts a NUL after the command word and remembers its place in the line, from which
        // the commands fetch their own words. A line of blanks gives NULL and is ignored.
        const char* pCmd = strtok(pLine, " ");
        if (pCmd != NULL) {
            Dispatch(pCmd);
        }
    }
}

}  // namespace

void BldShell(int mode)
{
    if (mode == 0) {
        SetTimerCtrl(VANTA_RCT_TIMER_RESET);
        SetTimerCtrl(VANTA_RCT_TIMER_ENABLE);
        for (;;) {
            // The limit is 767999, so the window closes at a count of 768000, which is 32 ms at 24
            // MHz.
            if (ReadTimer() > kAutoBootTicks) {
                SetTimerCtrl(VANTA_RCT_TIMER_RESET);
                return;
            }
            int c = PollChar();
            // CR, LF or ESC stops the auto-boot. Any other key is taken and dropped without
            // lengthening the window, and the -1 for no key matches none of them.
            if (IsLineEnd(c) || c == 0x1B) {
                SetTimerCtrl(VANTA_RCT_TIMER_RESET);
                break;
            }
        }
    }
    InteractiveShell();
}
