// Device record of the board's raw NAND, the same in both bare-metal programs.
#include "VantaNAND_FS33ND01GS1.h"

const VANTA_NAND_DEV_INFO_s VantaNAND_DevInfo = {
    "Micron FS33ND01GS1_128MB",
    VANTA_NAND_SIZE_1G_BITS,
    2048,  // MainByteSize
    64,    // SpareByteSize
    64,    // BlockPageSize
    2048,  // PlaneBlockSize
    2,     // TotalPlanes
    2048,  // ZoneBlockSize
    2,     // TotalZones
    2,     // ColumnCycles
    3,     // PageCycles
    5,     // IdCycles
    1,     // PlaneAddrMask
    // tCLS, tCLH, tCS, tCH, tWP, tALS, tALH, tDS, tDH, tWH, tAR, tCLR
    12,
    5,
    20,
    5,
    12,
    12,
    88,
    10,
    5,
    10,
    10,
    10,
    // tRR, tRP, tWB, tREA, tRHZ, tREH, tIR, tWHR, tRB, tCEH, tWW
    20,
    12,
    100,
    20,
    100,
    10,
    0,
    60,
    100,
    70,
    100,
};
