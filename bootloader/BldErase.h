// Erasing one partition or the whole device from the shell.
#ifndef BLD_ERASE_H
#define BLD_ERASE_H

#include "VantaType.h"

extern "C" {
// The partition erase's result; -1 when the tables are not valid or the span leaves the device.
int BldEraseSysPartition(UINT32 id);
int BldEraseUserPartition(UINT32 id);
// Erases every block that is neither factory bad nor in the calibration partition, then clears
// the DRAM partition tables: 0; -1 (nothing erased) when the tables are not valid; -1 after
// "erase failed. <block %u>" for each block that did not erase (the others are erased).
int BldEraseAll(void);
}

#endif
