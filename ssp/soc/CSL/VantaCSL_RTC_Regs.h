// Real-time clock and power controller register block at 0xe8015000. The power controller's
// status word survives power-down; it is written to PwcStatusWrite and takes effect, readable
// in PwcStatusRead, only with a commit pulse on RtcReset.
#ifndef VANTA_CSL_RTC_REGS_H
#define VANTA_CSL_RTC_REGS_H

#include <stddef.h>

#include "VantaPort.h"

#define VANTA_RTC_BASE_ADDR 0xe8015000U

// Pseq1Delay .. Pseq4Delay: power sequence step delays.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Delay : 8;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_PWC_PSEQ_DELAY_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Reset : 1;  // the commit pulse: 0, 1, 0
        UINT32 Reserved : 31;
    } Bits;
} VANTA_RTC_RESET_REG_u;

// The power controller status word (PwcStatusRead and PwcStatusWrite).
typedef union {
    UINT32 Data;
    struct {
        UINT32 DramSelfRefresh : 1;      // 0
        UINT32 LostPower : 1;            // 1
        UINT32 Pseq3State : 1;           // 2: the power-down flag
        UINT32 EnableWakeupByAlarm : 1;  // 3
        UINT32 WakeupByAlarmState : 1;   // 4
        UINT32 UserDefined : 3;          // 5-7: 7 = suspend-to-RAM request
        UINT32 Reserved : 24;
    } Bits;
} VANTA_PWC_STATUS_u;

typedef struct {
    volatile UINT32 Reserved0[8];                    // 0x00
    volatile VANTA_PWC_PSEQ_DELAY_REG_u Pseq1Delay;  // 0x20
    volatile VANTA_PWC_PSEQ_DELAY_REG_u Pseq2Delay;  // 0x24
    volatile VANTA_PWC_PSEQ_DELAY_REG_u Pseq3Delay;  // 0x28
    volatile UINT32 AlarmWrite;                      // 0x2c
    volatile UINT32 CurTimeWrite;                    // 0x30
    volatile UINT32 CurTimeRead;                     // 0x34
    volatile UINT32 AlarmRead;                       // 0x38
    volatile UINT32 RtcStatus;                       // 0x3c
    volatile VANTA_RTC_RESET_REG_u RtcReset;         // 0x40
    volatile UINT32 Reserved1[14];                   // 0x44
    volatile UINT32 ExtraWakeUpStatus;               // 0x7c
    volatile UINT32 GpioPullEnable0;                 // 0x80
    volatile UINT32 GpioPullEnable1;                 // 0x84
    volatile UINT32 GpioPullEnable2;                 // 0x88
    volatile UINT32 GpioPullEnable3;                 // 0x8c
    volatile UINT32 GpioPullEnable4;                 // 0x90
    volatile UINT32 GpioPullSelect0;                 // 0x94
    volatile UINT32 GpioPullSelect1;                 // 0x98
    volatile UINT32 GpioPullSelect2;                 // 0x9c
    volatile UINT32 GpioPullSelect3;                 // 0xa0
    volatile UINT32 GpioPullSelect4;                 // 0xa4
    volatile UINT32 ForcePwcOff;                     // 0xa8
    volatile UINT32 LowBattery;                      // 0xac
    volatile UINT32 Reserved2;                       // 0xb0
    volatile VANTA_PWC_STATUS_u PwcStatusRead;       // 0xb4
    volatile UINT32 Reserved3[2];                    // 0xb8
    volatile VANTA_PWC_STATUS_u PwcStatusWrite;      // 0xc0
    volatile UINT32 Reserved4[3];                    // 0xc4
    volatile VANTA_PWC_PSEQ_DELAY_REG_u Pseq4Delay;  // 0xd0
    volatile UINT32 Reserved5[10];                   // 0xd4
    volatile UINT32 PwcBc;                           // 0xfc
} VANTA_RTC_REG_s;

static_assert(offsetof(VANTA_RTC_REG_s, AlarmWrite) == 0x2c, "RTC layout");
static_assert(offsetof(VANTA_RTC_REG_s, RtcReset) == 0x40, "RTC layout");
static_assert(offsetof(VANTA_RTC_REG_s, ExtraWakeUpStatus) == 0x7c, "RTC layout");
static_assert(offsetof(VANTA_RTC_REG_s, GpioPullSelect4) == 0xa4, "RTC layout");
static_assert(offsetof(VANTA_RTC_REG_s, PwcStatusRead) == 0xb4, "RTC layout");
static_assert(offsetof(VANTA_RTC_REG_s, PwcStatusWrite) == 0xc0, "RTC layout");
static_assert(offsetof(VANTA_RTC_REG_s, Pseq4Delay) == 0xd0, "RTC layout");
static_assert(sizeof(VANTA_RTC_REG_s) == 0x100, "RTC layout");

extern "C" {
extern VANTA_RTC_REG_s* const _pVantaPWC_Reg;
}

#endif
