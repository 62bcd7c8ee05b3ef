// Where the payload's RTOS image keeps its load regions; these words come with that image's
// build and go into the user partition table's load-region record.
#ifndef VANTA_FW_LOADER_REGION_INFO_H
#define VANTA_FW_LOADER_REGION_INFO_H

#include "VantaType.h"

extern "C" {
extern const UINT32 Region0RoBase, Region0RoLength, Region0RwBase, Region0RwLength;
extern const UINT32 Region1RoBase, Region1RoLength, Region1RwBase, Region1RwLength;
extern const UINT32 Region2RoBase, Region2RoLength, Region2RwBase, Region2RwLength;
extern const UINT32 Region3RoBase, Region3RoLength, Region3RwBase, Region3RwLength;
extern const UINT32 Region4RoBase, Region4RoLength, Region4RwBase, Region4RwLength;
extern const UINT32 Region5RoBase, Region5RoLength, Region5RwBase, Region5RwLength;
extern const UINT32 LinkerStubBase, LinkerStubLength;
extern const UINT32 DspBufBase, DspBufLength;
}

#endif
