// Load regions of the RTOS image carried in this build's payload.
#include "VantaFwLoader_RegionInfo.h"

extern "C" {
// Supplies the constants that VantaFlashFwProg_SetPloadInfo copies into the user partition table.
// The header's extern declarations give these const objects external linkage. Regions 1 to 5 are
// empty; their RW base is where region 0's ends: 0x6a9000 + 0x8d7c0 = 0x7367c0.
const UINT32 Region0RoBase = 0x20000, Region0RoLength = 0x60a734;
const UINT32 Region0RwBase = 0x6a9000, Region0RwLength = 0x8d7c0;
const UINT32 Region1RoBase = 0x62a740, Region1RoLength = 0, Region1RwBase = 0x7367c0, Region1RwLength = 0;
const UINT32 Region2RoBase = 0x62a740, Region2RoLength = 0, Region2RwBase = 0x7367c0, Region2RwLength = 0;
const UINT32 Region3RoBase = 0x62a740, Region3RoLength = 0, Region3RwBase = 0x7367c0, Region3RwLength = 0;
const UINT32 Region4RoBase = 0x62a740, Region4RoLength = 0, Region4RwBase = 0x7367c0, Region4RwLength = 0;
const UINT32 Region5RoBase = 0x62a740, Region5RoLength = 0, Region5RwBase = 0x7367c0, Region5RwLength = 0;
const UINT32 LinkerStubBase = 0x419c20, LinkerStubLength = 0x18;
const UINT32 DspBufBase = 0x62b000, DspBufLength = 0x12a38;
}
