// The board's partition configuration: name, attribute and size of every system and user
// partition. Both bare-metal programs carry the same tables.
#ifndef VANTA_NAND_USER_PART_CONFIG_H
#define VANTA_NAND_USER_PART_CONFIG_H

#include "VantaRTSL_NAND_Partition.h"

extern "C" {
extern const VANTA_PARTITION_CONFIG_s VantaNAND_SysPartConfig[VANTA_NUM_SYS_PARTITION];
extern const VANTA_PARTITION_CONFIG_s VantaNAND_UserPartConfig[VANTA_NUM_USER_PARTITION];
}

#endif
