// Device record of the board's raw NAND: 2 planes x 2048 blocks x 64 pages of 2048 + 64 bytes.
#ifndef VANTA_NAND_FS33ND01GS1_H
#define VANTA_NAND_FS33ND01GS1_H

#include "VantaRTSL_NAND.h"

extern "C" {
extern const VANTA_NAND_DEV_INFO_s VantaNAND_DevInfo;
}

#endif
