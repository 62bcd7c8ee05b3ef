"""The same cases through the host programs and through vanta_chip_run on the AArch64 images:
the dump, result record, console bytes, exit status and run-end record must be identical.

Needs the host build (this test's programs) and the aarch64 build (the images); without the
images the test is skipped (exit status 77)."""
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import unittest

from vanta_test_env import program, work_dir

CHIP_RUN = program("VANTA_CHIP_RUN")
HOST_FWPROG = program("VANTA_FWPROG")
HOST_VANTBOOT = program("VANTA_VANTBOOT")
CHIP_FWPROG = program("VANTA_CHIP_FWPROG_ELF")
CHIP_VANTBOOT = program("VANTA_CHIP_VANTBOOT_ELF")

CHIP_VANTBOOT_BIN = os.path.splitext(CHIP_VANTBOOT)[0] + ".bin"

from fwprog_harness import PAGE, PAGES_PER_BLOCK, SPARE, Payload  # noqa: E402

SHELL_SCRIPT = ["help", "show ptb", "show all", "show bbt", "readl 0x40", "readl 0xe8000000",
                "writel 0x10000000 0x12345678", "readl 0x10000000", "writel 0xec170068 0x1"]
# The top 16 MiB of DRAM are DRAM like the rest, on both runners.
TOP_OF_DRAM_SCRIPT = ["readl 0x3f000000", "writel 0x3f000000 0", "readl 0x3f000000", "readl 0x3f040000",
                      "writel 0x3f040000 0x12345678", "readl 0x3f040000", "readl 0x3fffff00",
                      "writel 0x3fffff00 0xa5a5a5a5", "readl 0x3fffff00", "fwprog sys bld 0x3f000000",
                      "writel 0xec170068 0x1"]
BLD_BASE = 0x10000000
DSB_SY = 0xd5033f9f
# What a payload given to the programmer may span: VANTA_FWPROG_PAYLOAD_ADDR up to
# VANTA_FWPROG_PAYLOAD_LIMIT, the image's link symbols (the README gives the number).
PAYLOAD_CAPACITY = 0x0aab0000 - 0x08100000
# The largest image file that fits alone: its region is the file up to a 2048-byte boundary and 256 more.
LARGEST_IMAGE = PAYLOAD_CAPACITY - 2048
# ATF's entry in the system table (block 0, page 2): RamLoadAddr and ImageCRC32.
SYS_TABLE_CRC_SPAN = 592
ATF_ENTRY = 16 + 3 * 64
RAM_LOAD_ADDR, IMAGE_CRC = 48, 60


TLBI_OF_LEVEL = {3: "TLBI_ALLE3", 2: "TLBI_ALLE2", 1: "TLBI_VMALLE1"}
SCTLR_M, SCTLR_C, SCTLR_I = 0x1, 0x4, 0x1000
L1_LINES, L2_LINES = 512, 4096  # set/way operations of one whole-cache pass per level


def read_cpu_record(path):
    """The runner's CPU record: [(kind, what, value)], one per operation in order."""
    with open(path) as f:
        return [(k, w, int(v, 16)) for k, w, v in (line.split() for line in f)]


def without_barriers(ops):
    return [op for op in ops if op[0] != "barrier"]


def check_mmu_on(ops, el):
    """The MMU goes on at the entry level with its caches, after the level's translation
    registers are written and its TLBs invalidated, and the TLBs are invalidated again right
    after; no TLB invalidation of another level."""
    sctlr = "SCTLR_EL%d" % el
    on = [i for i, op in enumerate(ops) if op[:2] == ("sysreg", sctlr) and op[2] & SCTLR_M]
    if not on:
        return "%s never sets M" % sctlr
    first = on[0]
    if ops[first][2] & (SCTLR_C | SCTLR_I) != SCTLR_C | SCTLR_I:
        return "the MMU goes on without both caches: %#x" % ops[first][2]
    before = ops[:first]
    for reg in ("TTBR0_EL%d" % el, "TCR_EL%d" % el, "MAIR_EL%d" % el):
        if ("sysreg", reg) not in [op[:2] for op in before]:
            return "%s not written before the MMU goes on" % reg
    if ("cache", TLBI_OF_LEVEL[el]) not in [op[:2] for op in before]:
        return "TLBs not invalidated before the MMU goes on"
    after = [op for op in without_barriers(ops[first + 1:]) if op[0] != "sysreg"]
    if not after or after[0][:2] != ("cache", TLBI_OF_LEVEL[el]):
        return "the next operation after the MMU goes on is %s, not %s" % (after[:1], TLBI_OF_LEVEL[el])
    wrong = {op[1] for op in ops if op[1].startswith("TLBI_") and op[1] != TLBI_OF_LEVEL[el]}
    return "TLB invalidations of another level: %s" % sorted(wrong) if wrong else None


def check_caches_off_after_flush(ops, el):
    """The run ends with the MMU and both caches switched off by the last system-control write,
    right after a clean-and-invalidate of the whole L2 then L1 by set and way."""
    sctlr = "SCTLR_EL%d" % el
    writes = [i for i, op in enumerate(ops) if op[:2] == ("sysreg", sctlr)]
    if not writes:
        return "%s never written" % sctlr
    last = writes[-1]
    if ops[last][2] & (SCTLR_M | SCTLR_C | SCTLR_I):
        return "the last %s write leaves MMU or caches on: %#x" % (sctlr, ops[last][2])
    if without_barriers(ops[last + 1:]):
        return "operations after the caches went off: %s" % without_barriers(ops[last + 1:])[:3]
    flush = without_barriers(ops[:last])[-(L2_LINES + L1_LINES):]
    levels = [(op[1], op[2] & 0xe) for op in flush]
    if levels != [("DC_CISW", 2)] * L2_LINES + [("DC_CISW", 0)] * L1_LINES:
        return "the switch-off does not follow a whole clean-and-invalidate of L2 then L1"
    return None


def check_stub_fetchable(ops, el):
    """Before the jump into the stub in on-chip RAM, the whole data cache is cleaned (L1, then
    L2) and then the instruction cache invalidated, a DSB and an ISB last."""
    tail = ops[-3:]
    if [op[:2] for op in tail] != [("cache", "IC_IALLU"), ("barrier", "DSB_SY"), ("barrier", "ISB")]:
        return "the run does not end with IC IALLU, DSB, ISB: %s" % tail
    clean = without_barriers(ops[:-3])[-(L1_LINES + L2_LINES):]
    if [(op[1], op[2] & 0xe) for op in clean] != [("DC_CSW", 0)] * L1_LINES + [("DC_CSW", 2)] * L2_LINES:
        return "the instruction cache is invalidated without a whole clean of L1 then L2 before it"
    return None


def crc32(data):
    import zlib
    return zlib.crc32(data) & 0xFFFFFFFF


def patch_sys_table(src, dst, offset, value):
    """A copy of dump src with one word of the system table replaced and its CRC renewed."""
    shutil.copyfile(src, dst)
    at = 2 * (PAGE + SPARE)  # block 0, page 2
    with open(dst, "r+b") as f:
        f.seek(at)
        table = bytearray(f.read(SYS_TABLE_CRC_SPAN + 4))
        struct.pack_into("<I", table, offset, value)
        struct.pack_into("<I", table, SYS_TABLE_CRC_SPAN, crc32(bytes(table[:SYS_TABLE_CRC_SPAN])))
        f.seek(at)
        f.write(table)
    return dst


class Outcome:
    """What one run left: exit status, console bytes, what it said on standard error (without the
    program's name), run-end record, result record, dump (None for a record or dump not written)."""

    def __init__(self, proc, work, dump):
        self.status = proc.returncode
        self.console = proc.stdout
        self.stderr = proc.stderr.decode("latin-1")
        self.message = self.stderr.split(": ", 1)[-1]
        self.events = None
        if os.path.exists(os.path.join(work, "events.json")):
            with open(os.path.join(work, "events.json")) as f:
                self.events = json.load(f)
        self.result = None
        if os.path.exists(os.path.join(work, "result.bin")):
            with open(os.path.join(work, "result.bin"), "rb") as f:
                self.result = f.read()
        self.dump = None
        if os.path.exists(dump):
            with open(dump, "rb") as f:
                self.dump = hashlib.sha256(f.read()).hexdigest()


def run(cmd, work, dump_in, console=b""):
    """Runs cmd in work on a copy of dump_in (or a fresh dump)."""
    os.makedirs(work, exist_ok=True)
    dump = os.path.join(work, "nand.bin")
    if dump_in:
        shutil.copyfile(dump_in, dump)
    cmd = cmd + ["--nand", dump, "--events", os.path.join(work, "events.json")]
    proc = subprocess.run(cmd, input=console, capture_output=True, timeout=300)
    return Outcome(proc, work, dump)


class SameBytesOnBothRunners(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = work_dir("chip-runs-")
        images = os.path.join(cls.work, "images")
        os.makedirs(images)
        cls.payload = Payload(images)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def compare(self, name, host_cmd, chip_cmd, dump_in=None, console=b"", expect_kind=None):
        host = run(host_cmd, os.path.join(self.work, name, "host"), dump_in, console)
        chip = run(chip_cmd, os.path.join(self.work, name, "chip"), dump_in, console)
        self.assertEqual(chip.events, host.events, chip.stderr)
        self.assertEqual(chip.status, host.status, chip.stderr + host.stderr)
        self.assertEqual(chip.message, host.message)
        self.assertEqual(chip.console, host.console)
        self.assertEqual(chip.result, host.result)
        self.assertEqual(chip.dump, host.dump)
        if expect_kind:
            self.assertEqual(host.events["kind"], expect_kind, host.stderr)
        return host

    def programmer(self, name, extra, chip_extra=(), payload=None, expect_kind="return"):
        args = (payload or self.payload.args()) + list(extra)
        result = ["--result", os.path.join(self.work, name, "%s", "result.bin")]
        host_cmd = [HOST_FWPROG] + args + [result[0], result[1] % "host"]
        chip_cmd = [CHIP_RUN, CHIP_FWPROG] + args + list(chip_extra) + [result[0], result[1] % "chip"]
        self.compare(name, host_cmd, chip_cmd, expect_kind=expect_kind)
        return os.path.join(self.work, name, "host", "nand.bin")

    def programmed(self):
        """A dump the programmer left from the default payload (made once, by both runners)."""
        if not hasattr(type(self), "programmed_dump"):
            type(self).programmed_dump = self.programmer("programmed", [])
        return self.programmed_dump

    def bootloader(self, name, dump, console=b"", extra=(), expect_kind=None):
        # The host program's DRAM holds the bootloader's chip image where the chip holds it.
        host_cmd = [HOST_VANTBOOT, "--own-image", CHIP_VANTBOOT_BIN] + list(extra)
        return self.compare(name, host_cmd, [CHIP_RUN, CHIP_VANTBOOT] + list(extra), dump, console, expect_kind)

    def test_programmer_cases(self):
        cases = [
            ("fresh dump, full payload", [], []),
            ("factory-bad blocks and a program failure", ["--factory-bad", "3,63", "--program-fail", "60"], []),
            # The reset code and the library at the level the core really enters at.
            ("entered at EL2", [], ["--entry-el", "2"]),
            ("entered at EL1", [], ["--entry-el", "1"]),
        ]
        for i, (name, extra, chip_extra) in enumerate(cases):
            with self.subTest(name):
                self.programmer("fwprog%d" % i, extra, chip_extra)

    def test_bootloader_cases(self):
        dump = self.programmer("boot-source", [])
        shell = ("\r" + "\r".join(SHELL_SCRIPT) + "\r").encode()
        with open(dump, "rb") as f:  # the user table: block 1, page 0; SYS_SW's first block
            f.seek(64 * (2048 + 64) + 20 + 64 + 44)
            sys_page = struct.unpack("<I", f.read(4))[0] * 64 + 100
        cases = [
            ("auto-boot", b"", [], "jump-atf"),
            # The RTOS image's CRC check refuses a silent bit error in its bytes.
            ("silent flip in the RTOS image", b"", ["--corrupt-read", str(sys_page)], "console-closed"),
            ("shell script ending in the soft reset", shell, [], "soft-reset"),
            ("shell left waiting for a key", b"\r", [], "console-closed"),
            ("suspend-to-RAM requested", b"", ["--suspend-request"], "suspend"),
        ]
        for i, (name, console, extra, kind) in enumerate(cases):
            with self.subTest(name):
                self.bootloader("boot%d" % i, dump, console, extra, kind)

    def test_top_of_dram_and_own_code_read_as_dram(self):
        # The top 16 MiB of DRAM read and write as DRAM, a load address there works like any
        # other, and the bootloader's own code reads as the image's words (at its entry and at
        # an instruction the chip runner serves).
        dump = self.programmed()
        with open(CHIP_VANTBOOT_BIN, "rb") as f:
            image = f.read()
        served = image.index(struct.pack("<I", DSB_SY)) & ~3
        words = {BLD_BASE: struct.unpack_from("<I", image, 0)[0], BLD_BASE + served: DSB_SY}
        shell = ["readl %#x" % addr for addr in words] + TOP_OF_DRAM_SCRIPT
        host = self.bootloader("top-of-dram", dump, ("\r" + "\r".join(shell) + "\r").encode(),
                               expect_kind="soft-reset")
        console = host.console.decode("latin-1")
        for addr, word in words.items():
            self.assertIn("0x%08x: 0x%08x\r\n" % (addr, word), console)
        for addr, word in ((0x3f000000, 0), (0x3f040000, 0x12345678), (0x3fffff00, 0xa5a5a5a5)):
            self.assertIn("0x%08x: 0x%08x\r\n" % (addr, word), console)
        self.assertIn("0x3f040000: 0xffffffff\r\n", console)

        atf_on_top = patch_sys_table(dump, os.path.join(self.work, "atf-on-top.bin"), ATF_ENTRY + RAM_LOAD_ADDR,
                                     0x3f000000)
        end = self.bootloader("atf-on-top", atf_on_top, expect_kind="jump-atf").events
        self.assertEqual((end["addr"], end["words"]["atf_loaded"]), (0x3f000000, 1))
        self.assertEqual(end["words"]["atf_crc"], crc32(self.payload.bodies["atf"]))

    def test_refused_atf_is_recorded_as_not_loaded(self):
        dump = self.programmed()
        cases = [
            ("CRC of the entry differs", ATF_ENTRY + IMAGE_CRC, crc32(self.payload.bodies["atf"]) ^ 1),
            ("address in the bootloader's own memory", ATF_ENTRY + RAM_LOAD_ADDR, BLD_BASE + 0x1000),
        ]
        for i, (name, offset, value) in enumerate(cases):
            with self.subTest(name):
                patched = patch_sys_table(dump, os.path.join(self.work, "refused%d.bin" % i), offset, value)
                words = self.bootloader("refused%d" % i, patched, expect_kind="console-closed").events["words"]
                self.assertEqual(words["atf_loaded"], 0)
                self.assertNotIn("atf_crc", words)

    def test_payload_bound(self):
        # One image alone, its file 2 KiB under, at and 2 KiB over the largest that fits.
        images = os.path.join(self.work, "bound-images")
        os.makedirs(images)
        payload = Payload(images)
        big = os.urandom(LARGEST_IMAGE + 2048)
        cases = [("2 KiB under the bound", -2048, "return"), ("at the bound", 0, "return"),
                 ("2 KiB over the bound", 2048, None)]
        for i, (name, delta, kind) in enumerate(cases):
            with self.subTest(name):
                payload.pack("rfs", big[:LARGEST_IMAGE + delta - 256])
                host = self.compare("bound%d" % i, *[cmd + payload.args(["rfs"]) for cmd in (
                    [HOST_FWPROG], [CHIP_RUN, CHIP_FWPROG])], expect_kind=kind)
                if kind is None:
                    self.assertEqual((host.status, host.console, host.events), (2, b"", None))
                    self.assertEqual(host.message, "the payload does not fit in its %d bytes\n" % PAYLOAD_CAPACITY)

    def test_cpu_record_expectations(self):
        # Each runner writes its CPU record; the same expectations hold for both. The reset
        # code adds its own register writes on the chip, so each looks only at what it names.
        # The bootloader cases start from the dump the host programmer case leaves.
        fwprog = [HOST_FWPROG] + self.payload.args()
        chip_fwprog = [CHIP_RUN, CHIP_FWPROG] + self.payload.args()
        programmed = os.path.join(self.work, "record0", "host", "nand.bin")
        cases = [
            # (name, host command or None, chip command, entry level, dump, run end, expectations)
            ("programmer", fwprog, chip_fwprog, 3, None, "return", [check_mmu_on]),
            ("programmer entered at EL2", None, chip_fwprog + ["--entry-el", "2"], 2, None, "return",
             [check_mmu_on]),
            ("programmer entered at EL1", None, chip_fwprog + ["--entry-el", "1"], 1, None, "return",
             [check_mmu_on]),
            ("bootloader into ATF", [HOST_VANTBOOT], [CHIP_RUN, CHIP_VANTBOOT], 3, programmed, "jump-atf",
             [check_mmu_on, check_caches_off_after_flush]),
            ("bootloader into the suspend stub", [HOST_VANTBOOT, "--suspend-request"],
             [CHIP_RUN, CHIP_VANTBOOT, "--suspend-request"], 3, programmed, "suspend",
             [check_mmu_on, check_stub_fetchable]),
        ]
        for i, (name, host_cmd, chip_cmd, el, dump_in, kind, checks) in enumerate(cases):
            for runner, cmd in (("host", host_cmd), ("chip", chip_cmd)):
                if cmd is None:
                    continue
                with self.subTest(name, runner=runner):
                    work = os.path.join(self.work, "record%d" % i, runner)
                    record = os.path.join(work, "cpu-record.txt")
                    outcome = run(cmd + ["--cpu-record", record], work, dump_in)
                    self.assertEqual(outcome.events["kind"], kind, outcome.stderr)
                    ops = read_cpu_record(record)
                    self.assertEqual([p for p in (check(ops, el) for check in checks) if p], [])
                    os.remove(record)

    def test_suspend_stub_runs_to_the_power_down(self):
        # The stub copied to on-chip RAM, run on the chip runner: MMU and caches off, DRAM into
        # retention, then PowerCtrl with PwcPowerDown alone, which the model takes as power-off.
        dump = self.programmer("stub-source", [])
        host = run([HOST_VANTBOOT, "--suspend-request"], os.path.join(self.work, "stub", "host"), dump)
        chip = run([CHIP_RUN, CHIP_VANTBOOT, "--suspend-request", "--run-onchip-stub"],
                   os.path.join(self.work, "stub", "chip"), dump)
        self.assertEqual(host.events["kind"], "suspend")
        self.assertEqual(chip.events["kind"], "power-off", chip.stderr)
        self.assertEqual(chip.events["words"]["PowerCtrl"], 0x20)
        self.assertEqual(chip.console, host.console)


if __name__ == "__main__":
    if not (os.path.exists(CHIP_FWPROG) and os.path.exists(CHIP_VANTBOOT)):
        print("the aarch64 images are not built (%s, %s): skipped" % (CHIP_FWPROG, CHIP_VANTBOOT))
        sys.exit(77)
    unittest.main()
