// The platform seam on the host: registers go to the model's bus, fixed addresses to model
// memory, and the ends of a run become run-end records.
#include "Sim.h"
#include "SimInternal.h"

extern "C" {

UINT32 VantaPort_RegRead32(UINTPTR Addr)
{
    if (Addr > 0xffffffffu) {
        sim::model_error("register read beyond the 32-bit address space");
    }
    return sim::bus_read32(static_cast<uint32_t>(Addr));
}

void VantaPort_RegWrite32(UINTPTR Addr, UINT32 Value)
{
    if (Addr > 0xffffffffu) {
        sim::model_error("register write beyond the 32-bit address space");
    }
    sim::bus_write32(static_cast<uint32_t>(Addr), Value);
}

void* VantaPort_AddrToPtr(UINTPTR Addr)
{
    return sim::addr_to_host(Addr);
}

UINTPTR VantaPort_PtrToAddr(const volatile void* pMem)
{
    return sim::host_to_addr(pMem);
}

void VantaPort_Halt(void)
{
    sim::RunEnd end;
    end.kind = "halt";
    end.exit_status = sim::kExitHalt;
    sim::end_run(end);
}

void VantaPort_Jump(VANTA_JUMP_e Kind, UINTPTR Addr)
{
    static const char* const kKinds[VANTA_NUM_JUMP] = {"jump-image", "jump-atf", "jump-boot-rom-usb", "suspend"};
    sim::RunEnd end;
    end.kind = (Kind < VANTA_NUM_JUMP) ? kKinds[Kind] : "jump";
    end.exit_status = (Kind == VANTA_JUMP_ONCHIP_STUB) ? sim::kExitSuspend : sim::kExitJump;
    end.addr = Addr;
    sim::end_run(end);
}

}  // extern "C"
