"""A fresh dump programmed from a full payload: console transcript, result record, layout,
partition entries, load regions, hibernation partition, device tree and bootstrap."""
import struct
import sys
import unittest

from fwprog_harness import (ATTRIBUTES, BLOCK_DATA, KEYS, PARTITIONS, RESULT_MAGIC, Workspace, image_block,
                            partition, region_length)

KERNEL_LEN = 66 * BLOCK_DATA - 1000   # 66 data blocks: the kernel needs 67 with the device tree

LAYOUT = {  # start block, block count on a device without bad blocks
    "bst": (0, 1), "bld": (2, 2), "pba": (4, 48), "atf": (52, 8), "sys": (60, 80), "dsp": (140, 48),
    "rom": (188, 160), "lnx": (348, 80), "rfs": (428, 112),
}
PLOAD = ([0x20000] + [0x62a740] * 5, [0x6a9000] + [0x7367c0] * 5, [0x60a734] + [0] * 5,
         [0x8d7c0] + [0] * 5, (0x419c20, 0x18, 0x62b000, 0x12a38, 0, 0))


def header_lines(payload, key):
    crc, ver, date, length, addr, flag, magic = payload.header(key)
    return ("\r    Crc32  :    0x%x\r\n" % crc + "\r    Version:    256.0\r\n" + "\r    VerDate:    2020/11/19\r\n" +
            "\r    ImgLen :    %d\r\n" % length + "\r    MemAddr:    0x%x\r\n" % addr +
            "\r    Flag   :    0x0\r\n" + "\r    Magic  :    0xa324eb90\r\n")


def progress(percent):
    return "\r\033[A\033[32C\033[0K%3u%%\r\n" % percent


class FullPayloadOnFreshDump(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # One programming run, shared by the checks below.
        cls.ws = Workspace()
        cls.payload = cls.ws.payload(sizes={"lnx": KERNEL_LEN})
        cls.run_ = cls.ws.run_fwprog(cls.payload)
        cls.info = cls.ws.dump_info()

    @classmethod
    def tearDownClass(cls):
        cls.ws.close()

    def test_run_returns_after_the_report(self):
        self.assertEqual(self.run_.events["kind"], "return")
        self.assertEqual(self.run_.status, 0)

    def test_console_transcript_in_order(self):
        text = self.run_.text()
        title = ("\033[4l\r\n\r\n" + "-" * 64 + "\r\n NAND/eMMC/SPI-NOR Flash Programming Utility\r\n" + "-" * 64 + "\r\n")
        self.assertTrue(text.startswith(title), repr(text[:200]))
        position = len(title)
        for key in [k for k in KEYS if k != "dtb"]:
            block = image_block(key, text)
            self.assertEqual(text.index(block, position), position, key)
            name = PARTITIONS[key][2]
            expected = ("\r%s found in firmware!\r\n" % name + header_lines(self.payload, key) +
                        "\r\nVerifying image crc ...\r\n\033[A\033[23CPASS\r\n")
            self.assertTrue(block.startswith(expected), "%s: %r" % (key, block[:400]))
            program = "\r Program image to NAND flash ...\r\n" if key == "pba" else "\rProgram image to NAND flash ...\r\n"
            rest = block[len(expected):]
            self.assertTrue(rest.startswith(program), key)
            self.assertIn(progress(100), rest)
            self.assertTrue(block.endswith("\r%s program ok\r\n\r\n" % name), key)
            position += len(block)
        report = "\r------ Report ------\r\n" + "".join(
            "\r%-26s: SUCCESS\r\n" % PARTITIONS[k][2] for k in KEYS if k != "dtb") + "\r- Program Terminated: SUCCESS -\r\n"
        self.assertEqual(text[position:], report + "\r" * 16)

    def test_progress_counts_blocks_of_the_image(self):
        block = image_block("sys", self.run_.text())
        steps = [progress(100 * n // 8) for n in range(1, 8)] + [progress(100)]
        self.assertIn("".join(steps), block)  # 1 MiB: eight blocks
        self.assertIn("fw_update len is:%u\n\r\n" % len(self.payload.bodies["pba"]),
                      image_block("pba", self.run_.text()))

    def test_kernel_step_writes_the_device_tree(self):
        block = image_block("lnx", self.run_.text())
        self.assertIn("\r\nDTB found in firmware!\r\n\rProgram DTB to the last block .\r\n", block)
        start, count = LAYOUT["lnx"]
        dtb = self.payload.bodies["dtb"]
        self.assertEqual(self.ws.read_data(start + count - 1, len(dtb)), dtb)
        self.assertEqual(start + count - 1, 427)

    def test_result_record(self):
        result = self.run_.result
        self.assertEqual(result["magic"], RESULT_MAGIC)
        self.assertEqual(result["bad_block_info"], 0)
        expected = [0] * 22
        for key in PARTITIONS:
            expected[PARTITIONS[key][3]] = region_length(len(self.payload.bodies[key])) & 0xFFFFFF
        self.assertEqual(result["flag"], expected)

    def test_layout_and_entries(self):
        self.assertTrue(self.info["checks_passed"])
        self.assertEqual(self.info["bad_blocks"], [])
        for key, (start, count) in LAYOUT.items():
            entry = partition(self.info, key)
            crc, _, _, length, addr, _, _ = self.payload.header(key)
            self.assertEqual((entry["start_block"], entry["block_count"]), (start, count), key)
            self.assertEqual(entry["actual_size"], length, key)
            self.assertEqual(entry["load_address"], addr, key)
            self.assertEqual(entry["attribute"], ATTRIBUTES[key], key)
            # The firmware updater's entry gets its CRC too: the bootloader checks it.
            self.assertEqual(entry["image_crc"], crc, key)
            if key not in ("pba", "bst"):
                self.assertEqual(entry["data"], "ok", key)
                self.assertEqual(self.ws.read_data(start, length), self.payload.bodies[key], key)

    def test_hibernation_partition_erased(self):
        hiber = next(p for p in self.info["partitions"] if p["table"] == "user" and p["id"] == 6)
        self.assertTrue(hiber["erased"])
        self.assertEqual((hiber["actual_size"], hiber["image_crc"]), (0, 0xFFFFFFFF))

    def test_load_regions_in_user_table(self):
        table = self.ws.read_main(1, 0)
        words = struct.unpack("<30I", table[1108:1108 + 120])
        ro_start, rw_start, ro_size, rw_size = (list(words[i * 6:i * 6 + 6]) for i in range(4))
        self.assertEqual((ro_start, rw_start, ro_size, rw_size), PLOAD[:4])
        self.assertEqual(words[24:], PLOAD[4])

    def test_bootstrap_in_block_zero_padded_with_zeros(self):
        bst = self.payload.bodies["bst"]
        pages = self.ws.read_main(0, 0) + self.ws.read_main(0, 1)
        self.assertEqual(pages, bst + bytes(4096 - len(bst)))


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
