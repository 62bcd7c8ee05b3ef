// The shell's partition words, indexed by partition id.
#include "BldShell.h"

const char* const BldSysPartWordTable[VANTA_NUM_SYS_PARTITION] = {"bst", "bld", "fw", "atf", "hyp"};

const char* const BldUserPartWordTable[VANTA_NUM_USER_PARTITION] = {
    "vendor", "sys", "dsp", "rom", "linux", "rfs", "hiber", "vri", "calib",
    "pref", "stg1", "stg2", "rvd0", "rvd1", "rvd2", "rvd3", "rvd4",
};
