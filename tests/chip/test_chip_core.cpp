// The chip runner's core on small images built here: what it does with unset reset state,
// instructions of a higher exception level, registers accessed at the wrong width, faults,
// and the seams it serves.
#include <gtest/gtest.h>

#include <elf.h>
#include <cstring>
#include <string>
#include <vector>

#include "ChipCore.h"
#include "ChipElf.h"
#include "Sim.h"
#include "VantaRTSL_MMU.h"

namespace {

constexpr uint64_t kBase = 0x08000000;
constexpr uint64_t kSpin = kBase + 0x10;
constexpr uint64_t kHalt = kBase + 0x14;
constexpr uint64_t kJump = kBase + 0x18;
constexpr uint64_t kMain = kBase + 0x20;
constexpr uint64_t kDeviceMap = kBase + 0x800;
constexpr uint64_t kDataInCode = kBase + 0x600;  // words in .text that a `$d` symbol marks as data
constexpr uint64_t kDataInCodeEnd = kBase + 0x700;
constexpr uint32_t kRegisters = 0xe8000000u;

uint32_t branch(uint32_t opcode, uint64_t from, uint64_t to)
{
    return opcode | ((static_cast<uint32_t>((to - from) / 4)) & 0x03ffffffu);
}

// An executable like the programs': entry calls main and parks, the three seams, main's
// instructions and a device map with one register window.
std::vector<uint8_t> build_image(const std::vector<uint32_t>& main_code)
{
    std::vector<uint32_t> code(0x800 / 4, 0);
    code[0] = branch(0x94000000u, kBase, kMain);          // bl main
    code[1] = branch(0x14000000u, kBase + 4, kBase + 4);  // b .
    code[(kSpin - kBase) / 4] = 0xd65f03c0u;              // ret
    code[(kHalt - kBase) / 4] = 0x14000000u;              // b .
    code[(kJump - kBase) / 4] = 0x14000000u;
    for (size_t i = 0; i < main_code.size(); i++) {
        code[(kMain - kBase) / 4 + i] = main_code[i];
    }
    VANTA_MMU_MAP_INFO_s map[2] = {};
    map[0] = {VANTA_MMU_ADDR(kRegisters), VANTA_MMU_ADDR(kRegisters), 0x200000, {0xbd9}};
    map[1] = {VANTA_MMU_ADDR(kRegisters), VANTA_MMU_ADDR(kRegisters), 0x200000, {0xbdc}};  // short form: left out
    for (uint64_t at = kDataInCode; at < kDataInCodeEnd; at += 4) {
        code[(at - kBase) / 4] = 0xd503207fu;  // data that reads as WFI
    }

    std::vector<uint8_t> segment(0x1000, 0);
    memcpy(segment.data(), code.data(), code.size() * 4);
    memcpy(segment.data() + (kDeviceMap - kBase), map, sizeof(map));

    const char names[] = "\0main\0VantaPort_SpinLoop\0VantaPort_Halt\0VantaPort_Jump\0_VantaMmuMmioMap\0$d\0$x\0";
    struct Named {
        uint32_t name;
        uint64_t addr;
        int type;
        uint64_t size;
    } const symbols[] = {{1, kMain, STT_FUNC, 0},
                         {6, kSpin, STT_FUNC, 0},
                         {25, kHalt, STT_FUNC, 0},
                         {40, kJump, STT_FUNC, 0},
                         {55, kDeviceMap, STT_OBJECT, sizeof(map)},
                         {72, kDataInCode, STT_NOTYPE, 0},
                         {75, kDataInCodeEnd, STT_NOTYPE, 0}};
    std::vector<Elf64_Sym> symtab(1);
    for (const Named& n : symbols) {
        Elf64_Sym s = {};
        s.st_name = n.name;
        s.st_info = ELF64_ST_INFO(STB_GLOBAL, n.type);
        s.st_shndx = 1;
        s.st_value = n.addr;
        s.st_size = n.size;
        symtab.push_back(s);
    }

    const uint64_t seg_off = 0x1000, sym_off = 0x2000, str_off = 0x3000, sh_off = 0x3100;
    std::vector<uint8_t> file(sh_off + 4 * sizeof(Elf64_Shdr), 0);
    Elf64_Ehdr eh = {};
    memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_EXEC;
    eh.e_machine = EM_AARCH64;
    eh.e_version = EV_CURRENT;
    eh.e_entry = kBase;
    eh.e_phoff = sizeof(eh);
    eh.e_shoff = sh_off;
    eh.e_ehsize = sizeof(eh);
    eh.e_phentsize = sizeof(Elf64_Phdr);
    eh.e_phnum = 1;
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 4;
    memcpy(file.data(), &eh, sizeof(eh));
    Elf64_Phdr ph = {};
    ph.p_type = PT_LOAD;
    ph.p_flags = PF_R | PF_W | PF_X;
    ph.p_offset = seg_off;
    ph.p_vaddr = ph.p_paddr = kBase;
    ph.p_filesz = ph.p_memsz = segment.size();
    memcpy(file.data() + sizeof(eh), &ph, sizeof(ph));
    memcpy(file.data() + seg_off, segment.data(), segment.size());
    memcpy(file.data() + sym_off, symtab.data(), symtab.size() * sizeof(Elf64_Sym));
    memcpy(file.data() + str_off, names, sizeof(names));

    Elf64_Shdr sh[4] = {};
    sh[1].sh_type = SHT_PROGBITS;  // .text: the code, not the device map behind it
    sh[1].sh_flags = SHF_ALLOC | SHF_EXECINSTR;
    sh[1].sh_addr = kBase;
    sh[1].sh_offset = seg_off;
    sh[1].sh_size = 0x800;
    sh[2].sh_type = SHT_SYMTAB;
    sh[2].sh_offset = sym_off;
    sh[2].sh_size = symtab.size() * sizeof(Elf64_Sym);
    sh[2].sh_link = 3;
    sh[2].sh_entsize = sizeof(Elf64_Sym);
    sh[3].sh_type = SHT_STRTAB;
    sh[3].sh_offset = str_off;
    sh[3].sh_size = sizeof(names);
    memcpy(file.data() + sh_off, sh, sizeof(sh));
    return file;
}

sim::RunEnd run_image(const std::vector<uint32_t>& main_code, unsigned entry_el = 3)
{
    sim::reset();
    chip::Elf elf;
    std::string error;
    EXPECT_TRUE(elf.parse(build_image(main_code), "test image", &error)) << error;
    chip::load_segments(elf);
    chip::CoreOptions options;
    options.entry_el = entry_el;
    return sim::run([&] {
        chip::run_core(elf, options);
    });
}

struct Case {
    const char* name;
    std::vector<uint32_t> code;
    unsigned entry_el;
    const char* kind;
    std::vector<const char*> detail;  // texts the model error names
};

TEST(ChipCore, UnsetStateFaultsAndServedInstructions)
{
    const Case kCases[] = {
        {"thread pointer read before it is set",
         {0xd53bd040u /* mrs x0, tpidr_el0 */, 0xf9400001u /* ldr x1, [x0] */, 0xd65f03c0u},
         3,
         "model-error",
         {"read of unmapped address 0xbadbad", "main+0x4", "instruction 0xf9400001"}},
        {"thread pointer set to DRAM first",
         {0xd2820000u /* mov x0, #0x1000 */, 0xd51bd040u /* msr tpidr_el0, x0 */, 0xd53bd041u /* mrs x1 */,
          0xf9400022u /* ldr x2, [x1] */, 0xd65f03c0u},
         3,
         "return",
         {}},
        {"stack used before it is set",
         {0xf81f0fe0u /* str x0, [sp, #-16]! */},
         3,
         "model-error",
         {"write to unmapped address 0xbadbad", "main+0x0"}},
        {"general register used before it is set",
         {0xb9400061u /* ldr w1, [x3] */},
         3,
         "model-error",
         {"unmapped address 0xbadbad0000030", "main+0x0"}},
        {"vector base read before it is set",
         {0xd53ec000u /* mrs x0, vbar_el3 */, 0xf9400001u /* ldr x1, [x0] */},
         3,
         "model-error",
         {"unmapped address 0xbadbad", "main+0x4"}},
        {"EL3 register at EL1",
         {0xd53e1000u /* mrs x0, sctlr_el3 */},
         1,
         "model-error",
         {"undefined instruction at EL1", "main+0x0", "instruction 0xd53e1000"}},
        {"TLBI ALLE1 at EL1",
         {0xd50c879fu /* tlbi alle1 */},
         1,
         "model-error",
         {"undefined instruction at EL1", "instruction 0xd50c879f"}},
        {"TLBI VMALLE1 at EL1", {0xd508871fu /* tlbi vmalle1 */, 0xd65f03c0u}, 1, "return", {}},
        {"EL2 register at EL2", {0xd53c1000u /* mrs x0, sctlr_el2 */, 0xd65f03c0u}, 2, "return", {}},
        {"byte store to a register",
         {0xd2bd0000u /* mov x0, #0xe8000000 */, 0x39000001u /* strb w1, [x0] */},
         3,
         "model-error",
         {"1-byte register write to 0xe8000000", "main+0x4"}},
        {"64-bit load of a register",
         {0xd2bd0000u, 0xf9400001u /* ldr x1, [x0] */},
         3,
         "model-error",
         {"wider than 32-bit register read of 0xe8000000", "main+0x4", "instruction 0xf9400001"}},
        {"pair of words stored to registers",
         {0xd2bd0000u, 0x29000801u /* stp w1, w2, [x0] */},
         3,
         "model-error",
         {"wider than 32-bit register write to 0xe8000000", "main+0x4"}},
        {"32-bit accesses beside a 64-bit stack access",
         {0xd2bd0000u, 0xf90003e0u /* str x0, [sp] (sp set below) */, 0xb9400001u /* ldr w1, [x0] */, 0xd65f03c0u},
         3,
         "model-error",
         {"write to unmapped address 0xbadbad"}},
        {"undefined instruction",
         {0x00000000u},
         3,
         "model-error",
         {"CPU exception (undefined instruction)", "main+0x0", "instruction 0x0"}},
        {"fetch outside memory",
         {0xd2bf0000u /* mov x0, #0xf8000000 */, 0xd61f0000u /* br x0 */},
         3,
         "model-error",
         {"fetch", "0xf8000000"}},
        {"halt", {branch(0x14000000u, kMain, kHalt)}, 3, "halt", {}},
        {"jump to an image",
         {0x52800000u /* mov w0, #0 */, 0xd2a00401u /* mov x1, #0x200000 */, branch(0x14000000u, kMain + 8, kJump)},
         3,
         "jump-image",
         {}},
        {"core parked for ever",
         {0xd503205fu /* wfe */, branch(0x14000000u, kMain + 4, kMain)},
         3,
         "model-error",
         {"waits for events for ever", "main+0x0"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sim::RunEnd end = run_image(c.code, c.entry_el);
        EXPECT_EQ(end.kind, c.kind) << end.detail;
        for (const char* text : c.detail) {
            EXPECT_NE(end.detail.find(text), std::string::npos) << end.detail;
        }
    }
}

// A library memset sizes its DC ZVA loop by DCZID_EL0; with a block size other than the
// core's it runs off the end of the buffer. The block of the address, and only it, is zeroed.
TEST(ChipCore, ZeroBlockIsTheCoresSixtyFourBytes)
{
    sim::RunEnd end = run_image({
        0xd2840001u,  // mov x1, #0x2000
        0xd53b00e0u,  // mrs x0, dczid_el0
        0xf9000020u,  // str x0, [x1]
        0xd2860202u,  // mov x2, #0x3010
        0xd50b7422u,  // dc zva, x2
        0xd65f03c0u,
    });
    EXPECT_EQ(end.kind, "return") << end.detail;
    const uint8_t* dram = sim::dram();
    uint64_t dczid = 0;
    memcpy(&dczid, dram + 0x2000, 8);
    EXPECT_EQ(dczid, 4u);  // 2^4 words, DC ZVA allowed
    for (uint32_t a = 0x2ff0; a < 0x3050; a++) {
        EXPECT_EQ(dram[a], a >= 0x3000 && a < 0x3040 ? 0x00 : 0xff) << std::hex << a;
    }
    end = run_image({0xd2bd0002u /* mov x2, #0xe8000000 */, 0xd50b7422u /* dc zva, x2 */, 0xd65f03c0u});
    EXPECT_EQ(end.kind, "model-error");
    EXPECT_NE(end.detail.find("DC ZVA of 0xe8000000 outside RAM"), std::string::npos) << end.detail;
}

// The words that a `$d` mapping symbol marks as data inside .text are no instructions.
TEST(ChipElf, CodeLeavesOutTheDataWordsOfItsSections)
{
    chip::Elf elf;
    std::string error;
    ASSERT_TRUE(elf.parse(build_image({0xd65f03c0u}), "test image", &error)) << error;
    ASSERT_EQ(elf.code().size(), 2u);
    EXPECT_EQ(elf.code()[0].addr, kBase);
    EXPECT_EQ(elf.code()[0].size, kDataInCode - kBase);
    EXPECT_EQ(elf.code()[1].addr, kDataInCodeEnd);
    EXPECT_EQ(elf.code()[1].size, kBase + 0x800 - kDataInCodeEnd);
}

TEST(ChipCore, ServedInstructionsKeepTheHostRecordAndClock)
{
    // CurrentEL, a spin loop of 500, a counter read, a register write and halt.
    sim::RunEnd end = run_image({
        0xd5384240u,                             // mrs x0, CurrentEL
        0xaa0003f3u,                             // mov x19, x0
        0x52803e80u,                             // mov w0, #500
        branch(0x94000000u, kMain + 12, kSpin),  // bl VantaPort_SpinLoop
        0xd53be034u,                             // mrs x20, cntpct_el0
        0xd2bd0000u,                             // mov x0, #0xe8000000
        0x52800541u,                             // mov w1, #42
        0xb9000001u,                             // str w1, [x0]
        0xd5033f9fu,                             // dsb sy
        branch(0x14000000u, kMain + 36, kHalt),
    });
    EXPECT_EQ(end.kind, "halt") << end.detail;
    const sim::CpuState& cpu = sim::cpu();
    EXPECT_EQ(cpu.spin_total, 500u);
    EXPECT_EQ(sim::peek32(kRegisters), 42u);
    // The spin loop's 500 ns and one register access, as the host runners count them.
    EXPECT_EQ(sim::now_ns(), 500u + sim::kRegAccessNs);
    ASSERT_GE(cpu.ops.size(), 2u);
    EXPECT_EQ(cpu.ops[0].kind, sim::CpuOp::Spin);
    EXPECT_EQ(cpu.ops[0].value, 500u);
    EXPECT_EQ(cpu.ops.back().kind, sim::CpuOp::Barrier);
    EXPECT_EQ(cpu.ops.back().what, static_cast<uint32_t>(VANTA_BARRIER_DSB_SY));
}

}  // namespace
