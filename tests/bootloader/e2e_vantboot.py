#!/usr/bin/env python3
"""End-to-end runs of the host bootloader on NAND dumps written by the host programmer.

Each dump is 528 MiB; they live in a temporary directory that is removed at the end.
usage: e2e_vantboot.py [unittest arguments, e.g. Shell.test_help_texts]
"""
import json
import os
import random
import shutil
import struct
import subprocess
import unittest
import zlib

from vanta_test_env import program, work_dir

PAGE, SPARE, PAGES_PER_BLOCK = 2048, 64, 64
RAW_PAGE = PAGE + SPARE
RO_BASE = 0x20000
# The load-region record the programmer fills for this build's RTOS image.
REGIONS = {"ro0": (0x20000, 0x60a734), "rw0": (0x6a9000, 0x8d7c0), "stub": (0x419c20, 0x18),
           "dsp": (0x62b000, 0x12a38)}
BLD_MAGIC = 0x4d474b31
VANTBOOT = program("VANTA_VANTBOOT")
FWPROG = program("VANTA_FWPROG")
PACKER = program("VANTA_IMAGE_PACK")
WORK = None


def body(size, seed):
    return random.Random(seed).randbytes(size)


def pack(name, data, mem_addr, directory):
    path_body = os.path.join(directory, name + ".body")
    path_img = os.path.join(directory, name + ".img")
    with open(path_body, "wb") as f:
        f.write(data)
    subprocess.run([PACKER, "--version", "0x01000000", "--date", "2020/11/19", "--mem-addr", hex(mem_addr),
                    path_body, path_img], check=True, stdout=subprocess.DEVNULL)
    with open(path_img, "rb") as f:
        return f.read()


def page_offset(block, page=0):
    return (block * PAGES_PER_BLOCK + page) * RAW_PAGE


def read_main(dump, block, page=0, size=PAGE):
    with open(dump, "rb") as f:
        f.seek(page_offset(block, page))
        return f.read(size)


def write_main(dump, block, page, data):
    with open(dump, "r+b") as f:
        f.seek(page_offset(block, page))
        f.write(data)


def dram_file(path, chunks):
    """A DRAM image in the model's format: chunks of 64 KiB at their offsets, the rest 0xFF."""
    with open(path, "wb") as f:
        f.write(b"VDRAM1\n\xff")
        for offset in sorted(chunks):
            f.write(struct.pack("<I", offset) + chunks[offset].ljust(0x10000, b"\xff"))
        f.write(struct.pack("<I", 0xffffffff) + b"\xff" * 0x10000)


def dram_chunks(path):
    with open(path, "rb") as f:
        data = f.read()
    fill, pos, chunks = data[7], 8, {}
    while True:
        (offset,) = struct.unpack_from("<I", data, pos)
        pos += 4
        if offset == 0xffffffff:
            return fill, chunks
        chunks[offset] = data[pos:pos + 0x10000]
        pos += 0x10000


class Firmware:
    """One programmed dump: the images and the programmer's output."""

    def __init__(self, name, atf_addr):
        self.dir = os.path.join(WORK, name)
        os.makedirs(self.dir)
        self.bodies = {"bst": body(2000, 1), "bld": body(98304, 2), "pba": body(300000, 3),
                       "atf": body(65536, 4), "dsp": body(200000, 6), "rom": body(500000, 7),
                       "lnx": body(600000, 8), "rfs": body(800000, 9)}
        rw_end = REGIONS["rw0"][0] + REGIONS["rw0"][1]
        self.bodies["sys"] = body(rw_end - RO_BASE, 5)
        addrs = {"bld": 0x10000000, "pba": 0x1000000, "atf": atf_addr, "sys": RO_BASE, "lnx": 0x80000}
        self.images = {k: pack(k, v, addrs.get(k, 0), self.dir) for k, v in self.bodies.items()}
        dtb = struct.pack(">10I", 0xD00DFEED, 72, 56, 72, 40, 17, 16, 0, 0, 16) + bytes(16) + \
            struct.pack(">IIII", 1, 0, 2, 9)
        pack("dtb", dtb, 0, self.dir)
        self.dump = os.path.join(self.dir, "nand.bin")
        cmd = [FWPROG, "--nand", self.dump]
        for key in ["bst", "bld", "pba", "atf", "sys", "dsp", "rom", "lnx", "dtb", "rfs"]:
            cmd += ["--image", "%s=%s" % (key, os.path.join(self.dir, key + ".img"))]
        out = subprocess.run(cmd, capture_output=True, check=True).stdout.decode("latin-1")
        assert "Program Terminated: SUCCESS" in out, out

    def copy(self, name):
        path = os.path.join(self.dir, name + ".bin")
        shutil.copyfile(self.dump, path)
        return path


def boot(dump, console=b"", args=(), dram=None):
    """Runs vantboot; returns (console text, run-end record)."""
    events = os.path.join(WORK, "events.json")
    cmd = [VANTBOOT, "--nand", dump, "--events", events] + list(args)
    if dram:
        cmd += ["--dram", dram]
    proc = subprocess.run(cmd, input=console, capture_output=True, timeout=120)
    with open(events) as f:
        record = json.load(f)
    assert proc.returncode == record["exit_status"], (proc.returncode, record, proc.stderr)
    return proc.stdout.decode("latin-1"), record


def crc(data):
    return zlib.crc32(data) & 0xffffffff


FW = {}


def firmware(name):
    if name not in FW:
        FW[name] = Firmware(name, {"atf": 0x4000, "direct": 0}[name])
    return FW[name]


class BootFlow(unittest.TestCase):
    def test_cold_boot_loads_atf_and_the_rtos_regions_and_enters_atf(self):
        fw = firmware("atf")
        with open(fw.dump, "rb") as f:
            before = crc(f.read())
        dram = os.path.join(fw.dir, "cold.dram")
        out, end = boot(fw.dump, dram=dram)
        self.assertTrue(out.startswith("\r\n# 64-bit Boot-Up Success\r\n#\r\n# Core   freq: "), out)
        for line in ["# Cortex freq: ", "# DRAM   freq: ", "# iDSP   freq: "]:
            self.assertIn(line, out)
        self.assertTrue(out.endswith("\r\n# Load ATF\r\n#\r\n\r\n# Load Kernel\r\n#\r\n\r\n# Enter ATF\r\n#\r\n"), out)
        self.assertEqual(end["kind"], "jump-atf")
        self.assertEqual(end["addr"], 0x4000)
        words = end["words"]
        self.assertEqual((words["scratchpad0"], words["scratchpad1"]), (0, RO_BASE + 1))
        self.assertEqual(words["atf_crc"], crc(fw.bodies["atf"]))
        for name, (start, size) in REGIONS.items():
            offset = start - RO_BASE
            self.assertEqual(words[name + "_crc"], crc(fw.bodies["sys"][offset:offset + size]), name)
        self.assertEqual(words["core_release"], 0xDEADBEAF)
        # The boot read the flash and left it alone; its DRAM tables are the flash tables.
        with open(fw.dump, "rb") as f:
            self.assertEqual(crc(f.read()), before)
        fill, chunks = dram_chunks(dram)
        low = chunks[0]
        self.assertEqual(low[0x1400:0x1400 + 596], read_main(fw.dump, 0, 2, 596))
        self.assertEqual(low[0x1c00:0x1c00 + 2048], read_main(fw.dump, 1, 0))
        self.assertEqual(low[0x2400:0x2400 + PAGE], read_main(fw.dump, 4095, 0))  # one page per copy

    def test_atf_at_zero_hands_over_directly_and_releases_the_cores(self):
        out, end = boot(firmware("direct").dump)
        self.assertIn("\r\n# Load ATF\r\n#\r\n\r\n# ATF image is not found\r\n#\r\n\r\n# Load Kernel\r\n", out)
        self.assertTrue(out.endswith("\r\n# Enter Kernel\r\n#\r\n"), out)
        self.assertEqual((end["kind"], end["addr"]), ("jump-image", RO_BASE))
        self.assertEqual(end["words"]["core_release"], 0xA5)
        self.assertEqual(end["words"]["kernel_entry"], RO_BASE)

    def test_magic_code_selects_the_firmware_updater(self):
        fw = firmware("atf")
        dump = fw.copy("magic")
        table = bytearray(read_main(dump, 1, 0))
        struct.pack_into("<I", table, 8, BLD_MAGIC)
        struct.pack_into("<I", table, 1228, crc(bytes(table[:1228])))
        write_main(dump, 1, 0, bytes(table))
        out, end = boot(dump, args=["--dram-word", "0x50=%#x" % BLD_MAGIC])
        self.assertIn("# Load Kernel", out)
        self.assertEqual(end["kind"], "jump-atf")
        self.assertEqual(end["words"]["scratchpad1"], 0x1000001)
        self.assertEqual(end["words"]["fw_crc"], crc(fw.bodies["pba"]))
        # Without the word in DRAM the RTOS image boots.
        out, end = boot(dump)
        self.assertEqual(end["words"]["scratchpad1"], RO_BASE + 1)
        os.remove(dump)

    def test_warm_boot_skips_loading_unless_booted_over_usb(self):
        fw = firmware("atf")
        words = ["--dram-word", "0x40=0x600d", "--dram-word", "0x50=0x600d"]
        out, end = boot(fw.dump, args=words)
        self.assertIn("\r\n# Bypass Loading Kernal\r\n#\r\n\r\n# Enter ATF\r\n", out)
        self.assertNotIn("# Load ATF", out)
        self.assertEqual(end["kind"], "jump-atf")
        out, end = boot(fw.dump, args=words + ["--usb-boot"])
        self.assertIn("# Load ATF", out)

    def test_suspend_request_enters_suspend_instead_of_the_hand_off(self):
        out, end = boot(firmware("atf").dump, args=["--suspend-request"])
        self.assertIn("\r\n# Load Kernel\r\n#\r\n\r\n# Enter suspend mode \r\n#\r\n", out)
        self.assertNotIn("# Enter ATF", out)

    def test_tables_whose_load_ranges_overlap_are_not_booted(self):
        fw = firmware("atf")
        sys_entry = lambda pid, field: (0, 2, 592, 16 + 64 * pid + field)  # noqa: E731
        user_pload = lambda field: (1, 0, 1228, 1108 + field)  # noqa: E731
        atf_not_found = "\r\n# ATF image is not found\r\n#\r\n"
        kernel_not_found = "\r\n# Kernel image is not found\r\n#\r\n"
        cases = [  # label, [(table place, value)], the overlap line's two names, the not-found line
            ("ATF over the bootloader", [(sys_entry(3, 48), 0x10000000)], ("BOOTLOADER memory", "ARM_TRUST_FW"),
             atf_not_found),
            ("ATF of 200,000 bytes at 0x4000 under the RTOS region at 0x20000", [(sys_entry(3, 52), 200000)],
             ("ARM_TRUST_FW", "SYS_SW read-only region"), atf_not_found),
            ("updater over the RTOS DSP buffer", [(sys_entry(2, 48), 0x630000)],
             ("FW_UPDATER", "SYS_SW DSP buffer"), kernel_not_found),
            ("RTOS read-write region over the low window", [(user_pload(24), 0x3000)],
             ("partition tables", "SYS_SW read-write region"), kernel_not_found),
        ]
        for label, patches, names, not_found in cases:
            with self.subTest(label):
                dump = fw.copy("overlap")
                for (block, page, crc_at, at), value in patches:
                    table = bytearray(read_main(dump, block, page))
                    struct.pack_into("<I", table, at, value)
                    struct.pack_into("<I", table, crc_at, crc(bytes(table[:crc_at])))
                    write_main(dump, block, page, bytes(table))
                out, end = boot(dump)
                os.remove(dump)
                self.assertIn("\r\n# Load range of %s [" % names[0], out)
                self.assertIn(") overlaps %s [" % names[1], out)
                self.assertIn(not_found, out)
                self.assertNotIn("# Load ATF", out)  # nothing is read
                self.assertEqual(end["kind"], "console-closed")

    def test_a_silent_flip_in_the_rtos_or_the_updater_is_not_entered(self):
        fw = firmware("atf")
        table = read_main(fw.dump, 1, 0)
        (sys_block,) = struct.unpack_from("<I", table, 20 + 64 * 1 + 44)
        (pba_block,) = struct.unpack_from("<I", read_main(fw.dump, 0, 2), 16 + 64 * 2 + 44)
        magic = bytearray(table)  # the updater boots when the magic code matches
        struct.pack_into("<I", magic, 8, BLD_MAGIC)
        struct.pack_into("<I", magic, 1228, crc(bytes(magic[:1228])))
        updater_dump = fw.copy("updater")
        write_main(updater_dump, 1, 0, bytes(magic))

        def page_of(offset):
            return sys_block * PAGES_PER_BLOCK + offset // PAGE
        cases = []  # label, dump, extra arguments, the load failure line
        for name, (start, size) in REGIONS.items():
            for where, offset in (("first", start - RO_BASE), ("last", start - RO_BASE + size - 1)):
                cases.append(("%s page of %s" % (where, name), fw.dump, [str(page_of(offset))], "Partially"))
        cases.append(("a page of the updater", updater_dump, [str(pba_block * PAGES_PER_BLOCK + 70),
                                                              "--dram-word", "0x50=%#x" % BLD_MAGIC], "Fully"))
        for label, dump, extra, failed in cases:
            with self.subTest(label):
                out, end = boot(dump, args=["--corrupt-read"] + extra)
                self.assertIn("\r\n# Load Kernel\r\n#\r\n\r\n# %s load kernel failed.\r\n#\r\n"
                              "\r\n# Kernel image is not found\r\n#\r\n" % failed, out)
                self.assertNotIn("# Enter", out)
                self.assertEqual(end["kind"], "console-closed")
        # The same dumps boot without the flip.
        self.assertEqual(boot(updater_dump, args=["--dram-word", "0x50=%#x" % BLD_MAGIC])[1]["kind"], "jump-atf")
        os.remove(updater_dump)

    def test_atf_whose_data_differs_from_its_entry_is_not_entered(self):
        fw = firmware("atf")
        dump = fw.copy("atf_data")
        page = bytearray(read_main(dump, 52, 1))
        page[7] ^= 0x01
        write_main(dump, 52, 1, bytes(page))
        out, end = boot(dump)
        self.assertIn("\r\n# Load ATF\r\n#\r\n\r\n# ATF image is not found\r\n#\r\n", out)
        self.assertNotIn("# Enter ATF", out)
        self.assertEqual(end["kind"], "console-closed")
        os.remove(dump)

    def test_damaged_system_table_is_recreated_in_dram_only(self):
        fw = firmware("atf")
        dump = fw.copy("damaged")
        table = bytearray(read_main(dump, 0, 2))
        table[20] ^= 0xff
        write_main(dump, 0, 2, bytes(table))
        out, end = boot(dump)
        self.assertEqual(end["kind"], "console-closed")
        self.assertNotIn("# Load ATF", out)  # freshly created tables hold no images
        self.assertIn("vantboot> ", out)
        self.assertEqual(read_main(dump, 0, 2), bytes(table))           # not written
        self.assertEqual(read_main(dump, 4095, 0, 2053)[:8], read_main(fw.dump, 4095, 0, 8))
        os.remove(dump)


    def test_damaged_system_table_keeps_the_stored_bad_block_marks(self):
        fw = firmware("atf")
        dump = fw.copy("marked")
        byte, runtime_bad = (500 + 20) // 4, 0x01  # block 500's mark: bits 0-1 of its byte
        for block in (4095, 4094):
            copy = bytearray(read_main(dump, block, 0))
            copy[byte] = (copy[byte] & ~0x03) | runtime_bad
            with open(dump, "r+b") as f:  # the copy as a run that marked the block wrote it
                f.seek(page_offset(block))
                f.write(bytes(copy))
        table = bytearray(read_main(dump, 0, 2))
        table[20] ^= 0xff
        write_main(dump, 0, 2, bytes(table))
        out, end = boot(dump)
        self.assertIn("vantboot> ", out)
        for block in (4095, 4094):
            self.assertEqual(read_main(dump, block, 0)[byte] & 0x03, runtime_bad, block)
        os.remove(dump)


def shell(dump, lines, dram=None, args=()):
    """Stops the auto-boot window with a carriage return, then types the lines."""
    return boot(dump, ("\r" + "\r".join(lines) + "\r").encode(), args=args, dram=dram)


class Shell(unittest.TestCase):
    def test_keys_in_the_window(self):
        out, end = boot(firmware("atf").dump, b"\x1b")
        self.assertIn("\r\nvantboot> ", out)
        self.assertNotIn("# Load ATF", out)
        self.assertEqual(end["kind"], "console-closed")
        out, end = boot(firmware("atf").dump, b"x")  # not a stop key
        self.assertEqual(end["kind"], "jump-atf")

    def test_line_editing_and_dispatch(self):
        out, _ = shell(firmware("atf").dump, ["", "helq\bp show", "READL 0x40", "reading 0x40",
                                             "write 0x1000000 0x12345678", "readl 0x1000000", "write 0x1000000",
                                             "read 0x3", "ab_c"])
        self.assertIn("vantboot> helq\b \bp show\r\nUsage 1: show ptb\r\n", out)
        self.assertIn("Error: 'READL' is unknown command.\r\n", out)
        self.assertIn("0x00000040: 0xffffffff\r\n", out)
        self.assertEqual(out.count("0x01000000: 0x12345678\r\n"), 3)
        self.assertIn("Error: 0x00000003 is not a mapped, word-aligned address.\r\n", out)
        self.assertIn("Error: 'abc' is unknown command.\r\n", out)

    def test_wide_addresses_and_words_that_are_no_number_are_refused(self):
        fw = firmware("atf")
        dump = fw.copy("numbers")
        read_usage = "Usage: readl [address]\r\nRead the 32-bit word at [address]\r\n"
        write_usage = ("Usage: writel [address] [value]\r\nWrite [value] as a 32-bit word at [address] and show the "
                       "word read back\r\n")
        fwprog_usage = ("Usage 1: fwprog sys [bst|bld] [address]\r\nUsage 2: fwprog user [sys|dsp|rom|cal|prf] "
                        "[address]\r\nProgram the image at [address] into a partition\r\n")
        tables = "Init PBTBBT start.\r\nCrc32 start.\r\n"  # the table preparation comes before the words
        address = "Error: '%s' is not a 32-bit address.\r\n"
        cases = [  # line, output before the refusal, the refusal line, usage line
            ("readl 0x1ff700040", "", address % "0x1ff700040", read_usage),
            ("readl abc", "", address % "abc", read_usage),
            ("writel 0x100000040 5", "", address % "0x100000040", write_usage),
            ("writel 0x1000000 zz", "", "Error: 'zz' is not a number.\r\n", write_usage),
            ("fwprog sys bld 0x1000000zz", tables, address % "0x1000000zz", fwprog_usage),
        ]
        out, _ = shell(dump, [case[0] for case in cases] + ["readl 0x1000000", "writel 0x1000004 0x112345678"])
        for line, before, refusal, usage in cases:
            with self.subTest(line):
                self.assertIn("vantboot> %s\r\n%s%s%s\r\nvantboot> " % (line, before, refusal, usage), out)
        # Nothing was read, written or programmed: the DRAM word keeps its cold-start value.
        self.assertNotIn("0xff700040:", out)
        self.assertIn("vantboot> readl 0x1000000\r\n0x01000000: 0xffffffff\r\n", out)
        self.assertNotIn("Program image to NAND flash", out)
        # A value is stored as its low 32 bits.
        self.assertIn("vantboot> writel 0x1000004 0x112345678\r\n0x01000004: 0x12345678\r\n", out)
        os.remove(dump)

    def test_long_line_is_processed_at_1023_characters(self):
        out, _ = shell(firmware("atf").dump, ["x" * 1030])
        # The message is cut to the 511 characters of the formatted-output buffer.
        self.assertIn("vantboot> %s\r\nError: '%s\r\nvantboot> " % ("x" * 1023, "x" * 503), out)
        self.assertIn("vantboot> xxxxxxx\r\nError: 'xxxxxxx' is unknown command.\r\n", out)

    def test_help_texts(self):
        out, _ = shell(firmware("atf").dump, ["help", "help erase", "help boot"])
        general = ("Usage: help [command]\r\nGet help on [command], or a list of supported commands if a command is "
                   "omitted.\r\nThe following commands are supported:\r\n\thelp\r\n\tboot\r\n\tshow\r\n\terase\r\n"
                   "\treadl\r\n\twritel\r\n\tfwprog\r\n")
        self.assertEqual(out.count(general), 2)
        self.assertIn("Usage 1: erase all\r\nErase all the blocks\r\nUsage 2: erase [bst|bld|fw|atf|hyp|sys|rom|dsp|"
                      "linux|rfs|hiber|stg1|stg2|vri|vendor|pref|cal]\r\nErase single partition\r\n", out)

    def test_show_commands(self):
        fw = firmware("atf")
        out, _ = shell(fw.dump, ["show ptb", "show bbt", "show mmu", "show all", "show cal", "show sys"])
        self.assertIn("sys_ptb: blk_addr: 0, ver: 4294967295, blk_size: 131072\r\n", out)
        self.assertIn("BOOTLOADER      : attribute: 0x00000001, mem_addr: 0x10000000, blk_addr: from    2 to    3\r\n",
                      out)
        self.assertIn("user_ptb: blk_addr: 1, ver: 4294967295, magic: 0x8732dfe6, bldMagicCode: 0xffffffff\r\n", out)
        self.assertIn("PloadInfo->RegionRoStart[0] = 131072\r\n", out)
        self.assertIn("pPloadInfo->ExceptionHdlSize = 0\r\n", out)
        self.assertIn("\r\nFactory Bad Block:\r\nRuntime Bad Block:", out)
        self.assertIn("# APB   [0xe8000000 - 0xe81fffff]\r\n# AHB   [0xe0000000 - 0xe03fffff]\r\n", out)
        self.assertIn("# MEM_5 [0xff700000 - 0xff7033ff]\r\n", out)
        sys_line = "SYS_SW          : crc32: 0x%08x, mem_addr: 0x00020000, img_size: %9u\r\n" % (
            crc(fw.bodies["sys"]), len(fw.bodies["sys"]))
        self.assertEqual(out.count(sys_line), 2)  # "show all" and "show sys"
        self.assertIn("ARM_TRUST_FW    : crc32: 0x%08x, " % crc(fw.bodies["atf"]), out)
        self.assertIn("vantboot> show cal\r\n\r\nvantboot> ", out)  # "calib" is the word

    def test_magic_words_carry_over_to_the_next_run(self):
        fw = firmware("atf")
        dram = os.path.join(fw.dir, "magic.dram")
        dram_file(dram, {0: b"\xff" * 0x50 + b"REF-0123456789AB"})
        out, _ = shell(fw.dump, ["magic", "magic sus2ram", "magic warmboot"], dram=dram)
        self.assertIn("Unknown magic code!\r\n", out)
        self.assertIn("Suspend-to-RAM magic code is set!\r\n", out)
        self.assertIn("Warm boot magic code is set!\r\n", out)
        out, end = boot(fw.dump, dram=dram)
        self.assertIn("# Bypass Loading Kernal", out)
        out, _ = shell(fw.dump, ["magic clear", "boot"], dram=dram)
        self.assertIn("Unknown magic code!\r\n", out)
        self.assertIn("# Load ATF", out)

    def test_poweroff_leaves_the_shell(self):
        out, end = shell(firmware("atf").dump, ["poweroff", "help"])
        self.assertNotIn("Usage: help", out)
        self.assertNotEqual(end["kind"], "console-closed")

    def test_erase_commands(self):
        fw = firmware("atf")
        dump = fw.copy("erase")
        out, _ = shell(dump, ["erase sys", "show sys", "erase bst", "erase cal", "erase all", "erase all", "show ptb"])
        self.assertIn("User partition 'sys'(1) erase done!!\r\n", out)
        self.assertIn("Sys partition 'bst'0 erase done!!\r\n", out)
        self.assertNotIn("SYS_SW          : crc32", out)
        self.assertIn("\r\nSkip calibration partition\r\nNVM erase done!!\r\n", out)
        self.assertIn("Error: the partition tables are not valid; nothing is erased.\r\n", out)
        self.assertNotIn("sys_ptb:", out)
        self.assertEqual(read_main(dump, 60), b"\xff" * PAGE)
        os.remove(dump)

    def test_fwprog_programs_good_images_and_refuses_bad_ones(self):
        fw = firmware("atf")
        dump = fw.copy("fwprog")
        dram = os.path.join(fw.dir, "fwprog.dram")
        bld = fw.images["bld"]
        bad = bytearray(bld)
        bad[300] ^= 1
        chunks = {}
        for base, image in [(0x1000000, bld), (0x1100000, bytes(bad))]:
            for i in range(0, len(image), 0x10000):
                chunks[base + i] = image[i:i + 0x10000]
        dram_file(dram, chunks)
        out, _ = shell(dump, ["fwprog sys bld 0x1000000", "fwprog sys bld 0x1100000", "fwprog user sys 0x50000000",
                              "show bld"], dram=dram)
        self.assertIn("Init PBTBBT start.\r\nCrc32 start.\r\n", out)
        self.assertIn("\033[A\033[23CPASS\r\n\rProgram image to NAND flash ...\r\n", out)
        self.assertIn("\rprogress: 100", out)
        self.assertIn("FAILED (", out)
        self.assertIn("\rInvalid FW image\r\n", out)
        self.assertIn("Error: image address 0x50000000 is outside DRAM.\r\n", out)
        self.assertIn("BOOTLOADER      : crc32: 0x%08x, mem_addr: 0x10000000, img_size:     98304\r\n"
                      % crc(fw.bodies["bld"]), out)
        self.assertEqual(read_main(dump, 2, 0), fw.bodies["bld"][:PAGE])
        self.assertEqual(read_main(dump, 2, 47), fw.bodies["bld"][47 * PAGE:48 * PAGE])
        os.remove(dump)


def setUpModule():
    global WORK
    WORK = work_dir("vantboot_e2e_")


def tearDownModule():
    shutil.rmtree(WORK, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
