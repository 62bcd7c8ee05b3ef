// Power controller and real-time clock model (0xe8015000).
//
// The status word the power controller keeps across power-down reads from PwcStatusRead
// (0xb4), which the firmware cannot write; it is written to PwcStatusWrite (0xc0) and copied
// over by the commit pulse, the rising edge of RtcReset bit 0 (0x40). The same edge copies
// CurTimeWrite to CurTimeRead and AlarmWrite to AlarmRead. Every other register of the page
// (the GPIO pull registers among them) is plain storage. Power-on status: 0.
//
// Setting PwcPowerDown (bit 5) in the reset-clock-power block's PowerCtrl powers the chip off:
// the run ends with kind "power-off", exit status kExitPowerOff, addr 0xec170050 and the word
// "PowerCtrl". Runs that end with kind "power-off" or "suspend" also carry:
//   "PwcStatusRead"   the committed status word
//   "PwcStatusWrite"  the last word written for the next commit
//   "PwcPowerDown"    bit 2 of the committed status (1: power down with DRAM kept)
//   "PwcCommits"      commit pulses since power-on
#ifndef VANTA_SIM_PWC_MODEL_H
#define VANTA_SIM_PWC_MODEL_H

#include <cstdint>

namespace sim {
namespace pwc {

constexpr uint32_t kBase = 0xe8015000u;
constexpr uint32_t kAlarmWrite = 0x2cu;
constexpr uint32_t kCurTimeWrite = 0x30u;
constexpr uint32_t kCurTimeRead = 0x34u;
constexpr uint32_t kAlarmRead = 0x38u;
constexpr uint32_t kRtcReset = 0x40u;
constexpr uint32_t kStatusRead = 0xb4u;
constexpr uint32_t kStatusWrite = 0xc0u;
constexpr uint32_t kPwcBc = 0xfcu;
constexpr uint32_t kPowerCtrl = 0x50u;          // offset in the reset-clock-power block
constexpr uint32_t kPwcPowerDown = 1u << 5;     // PowerCtrl bit
constexpr uint32_t kStatusPowerDown = 1u << 2;  // status word bit
constexpr uint32_t kSuspendRequest = 7u << 5;   // status UserDefined = 7

// The committed status word as the chip powers on. Call after sim::reset(), before the run;
// the next reset returns to 0.
void set_status(uint32_t value);
// UserDefined := 7 (on) or 0 (off) in the committed status: the running system asked for
// suspend-to-RAM before the reset. Same timing as set_status.
void set_suspend_request(bool on);

uint32_t status();   // committed (PwcStatusRead)
unsigned commits();  // commit pulses since power-on

}  // namespace pwc
}  // namespace sim

#endif
