// Power controller and standby: the commit pulse of the power controller's status word, its
// power-down flag and user-defined mode bits, power-off, and the standby entry (a wait for an
// interrupt at reduced clocks, or suspend-to-RAM).
#ifndef VANTA_RTSL_PWC_H
#define VANTA_RTSL_PWC_H

#include "VantaType.h"

typedef void (*VANTA_PLL_STANDBY_HOOK_f)(void);

#define VANTA_PLL_STANDBY_WFI 0U
#define VANTA_PLL_STANDBY_SUSPEND_TO_RAM 1U

extern "C" {
// Latches the written status word (and the RTC time and alarm) into the power controller.
// KeepTime not 0 rewrites the current time first, so the commit does not disturb it.
void VantaRTSL_PwcCommit(UINT32 KeepTime);
// Power-down flag (status bit 2) := Flag bit 0.
void VantaRTSL_PwcSetPowerDown(UINT32 Flag);
// UserDefined (status bits 5-7) := Mode bits 0-2.
void VantaRTSL_PwcSetMode(UINT32 Mode);
// Powers the chip off; returns only when the chip still runs.
void VantaRTSL_PwcPowerOff(void);

// Mode 0: waits for an interrupt with the PLLs gated and the core clock lowered, restores
// clocks, interrupt enables and handlers, and returns 0. Any other mode suspends to RAM and
// does not return. The hooks may be NULL; PostHook is used in mode 0 only.
int VantaRTSL_PllStandby(UINT32 Mode, VANTA_PLL_STANDBY_HOOK_f PreHook, VANTA_PLL_STANDBY_HOOK_f PostHook);

// Provided by the program that suspends to RAM (the bootloader's boot-mode areas): requests a
// warm boot at the next start.
void BldSetWarmBootMagic(void);
}

#endif
