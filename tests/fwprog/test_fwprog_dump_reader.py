"""The dump reader on a programmed dump and on copies of it with crafted tables and data: every
inconsistency is flagged and makes its exit status non-zero."""
import struct
import sys
import unittest
import zlib

from fwprog_harness import PAGE, PAGES_PER_BLOCK, SPARE, FwProgTest, Workspace, partition

SYS_TABLE = (0, 2, 592)    # block, page, CRC offset
USER_TABLE = (1, 0, 1228)
SYS_ENTRY, USER_ENTRY = 16, 20  # offsets of the entry arrays
BLK_COUNT, START, ACTUAL = 40, 44, 52


def offset(block, page=0):
    return (block * PAGES_PER_BLOCK + page) * (PAGE + SPARE)


class DumpReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ws = Workspace()
        cls.payload = cls.ws.payload()
        run = cls.ws.run_fwprog(cls.payload)
        assert "\r- Program Terminated: SUCCESS -\r\n" in run.text(), run.text()
        cls.images = [("pba", cls.payload.paths["pba"]), ("dtb", cls.payload.paths["dtb"])]

    @classmethod
    def tearDownClass(cls):
        cls.ws.close()

    def patch(self, at, data):
        """Writes data into the dump at byte offset at; the test's clean-up puts the old bytes back."""
        with open(self.ws.nand, "r+b") as f:
            f.seek(at)
            old = f.read(len(data))
            f.seek(at)
            f.write(data)

        def restore():
            with open(self.ws.nand, "r+b") as f:
                f.seek(at)
                f.write(old)
        self.addCleanup(restore)

    def flip(self, at):
        """Inverts one byte of the dump."""
        with open(self.ws.nand, "rb") as f:
            f.seek(at)
            self.patch(at, bytes([f.read(1)[0] ^ 0xFF]))

    def patch_table(self, table, field_offset, value):
        """Sets one word of a partition table and stores a matching CRC, as a firmware would."""
        block, page, crc_at = table
        with open(self.ws.nand, "rb") as f:
            f.seek(offset(block, page))
            data = bytearray(f.read(crc_at))
        data[field_offset:field_offset + 4] = struct.pack("<I", value)
        self.patch(offset(block, page), bytes(data) + struct.pack("<I", zlib.crc32(data)))

    def sys_entry(self, pid, field, value):
        self.patch_table(SYS_TABLE, SYS_ENTRY + 64 * pid + field, value)

    def user_entry(self, pid, field, value):
        self.patch_table(USER_TABLE, USER_ENTRY + 64 * pid + field, value)

    def test_programmed_dump_passes_with_the_updater_and_device_tree_checked(self):
        dtb = self.payload.bodies["dtb"]
        block_crc = zlib.crc32(dtb + bytes(PAGE * PAGES_PER_BLOCK - len(dtb)))  # the tree, then zero fill
        # The tables record the updater's and the device tree's CRCs: the packed images add a
        # second reading and change nothing.
        for images in (self.images, []):
            info = self.ws.dump_info(*images)
            self.assertTrue(info["checks_passed"], info["problems"])
            self.assertEqual(info["problems"], [])
            self.assertEqual(partition(info, "pba")["data"], "ok")
            self.assertEqual(partition(info, "lnx")["program_status"], block_crc)
            self.assertEqual(info["device_tree"], {"block": 427, "state": "ok", "version": 17, "size": len(dtb),
                                                   "crc": zlib.crc32(dtb), "recorded_crc": block_crc,
                                                   "block_crc": block_crc})

    def test_inconsistent_tables_are_flagged(self):
        cases = [  # label, crafting, a problem the reader names
            ("overlapping spans", lambda: self.user_entry(5, BLK_COUNT, 113),
             "user 7 VIDEO_REC_IDX: its span overlaps user 5 LINUX_RFS"),
            ("start on a bad block table block", lambda: self.sys_entry(3, START, 4095),
             "system 3 ARM_TRUST_FW: its span covers block 4095, which holds the primary bad block table"),
            ("span beyond the device", lambda: self.sys_entry(3, START, 4095),
             "system 3 ARM_TRUST_FW: blocks 4095-4102 reach beyond the device's 4096 blocks"),
            ("span over the mirror copy", lambda: self.user_entry(10, START, 4043),
             "user 10 DRIVE_A: its span covers block 4094, which holds the mirror bad block table"),
            ("span over the user table", lambda: self.sys_entry(1, START, 1),
             "system 1 BOOTLOADER: its span covers block 1, which holds the user table"),
            ("span over block 0", lambda: self.user_entry(10, START, 0),
             "user 10 DRIVE_A: its span covers block 0, which holds the bootstrap and the system table"),
            ("block count unset", lambda: self.user_entry(3, BLK_COUNT, 0xFFFFFFFF),
             "user 3 SYS_DATA: block count 0xffffffff"),
            ("image size unset", lambda: self.user_entry(2, ACTUAL, 0xFFFFFFFF),
             "user 2 DSP_uCode: image size 0xffffffff"),
            ("user table beyond the device", lambda: self.patch_table(SYS_TABLE, 12, 5000),
             "system table: the user table's block 5000 is beyond the device's 4096 blocks"),
            ("bad block table copy beyond the device", lambda: self.patch_table(USER_TABLE, 12, 4096),
             "user table: the primary bad block table's block 4096 is not a block of the device after block 0"),
        ]
        for label, craft, problem in cases:
            with self.subTest(label):
                craft()
                info = self.ws.dump_info(strict=False)
                self.doCleanups()
                self.assertFalse(info["checks_passed"])
                self.assertIn(problem, info["problems"])

    def test_updater_data_and_device_tree_are_checked(self):
        dtb = offset(427)
        cases = [  # label, crafting, (the updater's data, the device tree's state)
            ("updater data changed", lambda: self.flip(offset(5, 7) + 5), ("mismatch", "ok")),
            ("updater entry names another length", lambda: self.sys_entry(2, ACTUAL, 1000), ("mismatch", "ok")),
            ("no device tree magic", lambda: self.patch(dtb, b"\xff\xff\xff\xff"), ("ok", "missing")),
            ("device tree version 16", lambda: self.patch(dtb + 0x14, struct.pack(">I", 16)), ("ok", "old-version")),
            ("device tree size beyond its block", lambda: self.patch(dtb + 4, struct.pack(">I", 131073)),
             ("ok", "bad-size")),
            ("device tree body changed", lambda: self.flip(dtb + 60), ("ok", "torn")),
            ("device tree block torn after its first page", lambda: self.patch(offset(427, 1), b"\xff" * PAGE),
             ("ok", "torn")),
            ("kernel data reaches the device tree's block", lambda: self.user_entry(4, ACTUAL, 79 * 131072 + 1),
             ("ok", "kernel-data")),
        ]
        for label, craft, (data, state) in cases:
            with self.subTest(label):
                craft()
                # The same verdicts with and without the packed images: the tables' CRCs suffice.
                found = [self.ws.dump_info(*images, strict=False) for images in (self.images, [])]
                self.doCleanups()
                for info in found:
                    self.assertFalse(info["checks_passed"])
                    self.assertEqual((partition(info, "pba")["data"], info["device_tree"]["state"]), (data, state))


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
