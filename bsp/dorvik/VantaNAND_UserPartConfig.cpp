// Partition configuration of the board.
#include "VantaNAND_UserPartConfig.h"

namespace {
// Each flag is a single bit, so flags combine with OR: SYS_SW below gets 0x1 | 0x8 = 0x9.
constexpr UINT32 kReadOnly = 0x1U;
constexpr UINT32 kExecutable = 0x8U;
constexpr UINT32 kFtl = 0x10U;
}  // namespace

const VANTA_PARTITION_CONFIG_s VantaNAND_SysPartConfig[VANTA_NUM_SYS_PARTITION] = {
    {"BOOTSTRAP", {kReadOnly}, 4096U},     {"BOOTLOADER", {kReadOnly}, 262144U},
    {"FW_UPDATER", {kReadOnly}, 6291456U}, {"ARM_TRUST_FW", {kReadOnly}, 1048576U},
    {"HYPERVISOR", {kReadOnly}, 0U},
};

// The header fixes the bound: a surplus row fails to compile, while a missing one is silently
// zero-filled.
const VANTA_PARTITION_CONFIG_s VantaNAND_UserPartConfig[VANTA_NUM_USER_PARTITION] = {
    {"VENDOR_DATA", {0U}, 4096U},
    {"SYS_SW", {kReadOnly | kExecutable}, 10485760U},
    {"DSP_uCode", {kReadOnly}, 6291456U},
    {"SYS_DATA", {kReadOnly}, 20971520U},
    {"LINUX_Kernel", {kReadOnly | kExecutable}, 10485760U},
    {"LINUX_RFS", {0U}, 14680064U},
    {"LINUX_HIBER_IMG", {0U}, 0U},
    {"VIDEO_REC_IDX", {kFtl}, 12582912U},
    {"CALIB", {kFtl}, 1048576U},
    {"USER_SETTING", {kFtl}, 262144U},
    {"DRIVE_A", {kFtl}, 5242880U},
    {"DRIVE_B", {kFtl}, 0U},
    {"", {0U}, 0U},
    {"", {0U}, 0U},
    {"", {0U}, 0U},
    {"", {0U}, 0U},
    {"", {0U}, 0U},
};
