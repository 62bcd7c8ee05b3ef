"""Images that fail their checks, bad blocks met while programming, partitions that run out of
good blocks, the device tree step and failing table writes."""
import os
import struct
import sys
import unittest
import zlib

from fwprog_harness import BLOCK_DATA, PAGES_PER_BLOCK, PARTITIONS, FwProgTest, device_tree, image_block, partition


class ValidationFailures(FwProgTest):
    def test_each_check_fails_its_image_only(self):
        payload = self.ws.payload(sizes={"dsp": 100000})
        payload.patch_header("bld", 6, 0x12345678)          # magic
        payload.patch_header("pba", 1, 0)                   # version
        payload.patch_header("atf", 2, 0)                   # date
        payload.patch_body("sys", 5000, payload.bodies["sys"][5000] ^ 0xFF)
        payload.patch_header("dsp", 3, 100000 + 2048)       # body reaches past its region
        payload.patch_header("rom", 6, 0)                   # magic and version both wrong:
        payload.patch_header("rom", 1, 0)                   # only the magic is reported
        run = self.ws.run_fwprog(payload)
        text = run.text()
        crc = payload.header("sys")[0]
        with open(payload.paths["sys"], "rb") as f:
            actual = zlib.crc32(f.read()[256:])
        cases = [  # key, code, the verdict line
            ("bld", -1, "\r\nwrong magic!\r\n"),
            ("pba", -4, "\r\ninvalid version!\r\n"),
            ("atf", -5, "\r\ninvalid date!\r\n"),
            ("sys", -3, "\r\nVerifying image crc ...\r\n\033[A\033[23CFAILED (0x%08x != 0x%08x)\r\n" % (actual, crc)),
            ("dsp", -2, "\rDSP_uCode length is bigger than partition size\r\n"),
            ("rom", -1, "\r\nwrong magic!\r\n"),
        ]
        for key, code, line in cases:
            with self.subTest(key=key):
                block = image_block(key, text)
                self.assertIn(line, block)
                if code != -3:  # refused before the CRC: no byte of the body was read
                    self.assertNotIn("Verifying image crc", block)
                self.assertNotIn("Program image to NAND flash", block)
                self.expect_result(run, key, code, payload)
        self.assertNotIn("invalid version", image_block("rom", text))
        self.assertTrue(text.endswith("\r- Program Terminated: FAIL -\r\n" + "\r" * 16))
        self.assertIn("\r%-26s: FAILURE\r\n" % "SYS_SW", text)
        self.assertIn("\r%-26s: SUCCESS\r\n" % "LINUX_RFS", text)
        self.assertEqual(run.result["bad_block_info"], 0)
        # Nothing of a refused image reaches its partition.
        info = self.ws.dump_info()
        for key in ("bld", "sys", "dsp"):
            self.assertEqual(partition(info, key)["actual_size"], 0, key)

    def test_images_longer_than_their_partitions(self):
        payload = self.ws.payload(sizes={"bst": 4097, "atf": 1048577})
        run = self.ws.run_fwprog(payload, keys=["bst", "atf"])
        for key, name in (("bst", "BOOTSTRAP"), ("atf", "ARM_TRUST_FW")):
            block = image_block(key, run.text())
            self.assertIn("\rProgram image to NAND flash ...\r\n\r%s length is bigger than partition size\r\n" % name,
                          block)
            self.expect_result(run, key, -2, payload)

    def test_empty_image_passes_only_with_crc_zero(self):
        payload = self.ws.payload(sizes={"dsp": 0})
        run = self.ws.run_fwprog(payload, keys=["dsp"])
        self.assertIn("\033[23CPASS", image_block("dsp", run.text()))
        self.expect_result(run, "dsp", 0, payload)

    def test_empty_images_of_the_boot_chain_are_refused(self):
        # The bootloader, ATF and the RTOS are started by the boot; empty, they would leave the
        # device in the shell. Each is refused before its partition is touched.
        payload = self.ws.payload(sizes={"bld": 0, "atf": 0, "sys": 0})
        run = self.ws.run_fwprog(payload, keys=["bld", "atf", "sys", "dsp"])
        text = run.text()
        for key, line in [("bld", "\rBOOTLOADER image is empty\r\n"), ("atf", "\rARM_TRUST_FW image is empty\r\n"),
                          ("sys", "\rSYS_SW image is empty\r\n")]:
            with self.subTest(key=key):
                block = image_block(key, text)
                self.assertIn(line, block)
                self.assertNotIn("Verifying image crc", block)
                self.assertNotIn("Program image to NAND flash", block)
                self.expect_result(run, key, -2, payload)
        self.expect_result(run, "dsp", 0, payload)
        self.assertIn("\r- Program Terminated: FAIL -\r\n", text)
        info = self.ws.dump_info()
        for key in ("bld", "atf", "sys"):
            self.assertEqual(partition(info, key)["actual_size"], 0, key)


class BadBlocks(FwProgTest):
    def test_factory_bad_blocks_are_skipped(self):
        payload = self.ws.payload(sizes={"sys": 3 * BLOCK_DATA})
        run = self.ws.run_fwprog(payload, "--factory-bad", "3,63")
        text = run.text()
        self.assertIn("initial bad block.<block 3>\r\n Try next block...\r\n", image_block("bld", text))
        self.assertIn("initial bad block.<block 63>\r\n Try next block...\r\n", image_block("sys", text))
        info = self.ws.dump_info()
        self.assertEqual([b["block"] for b in info["bad_blocks"]], [3, 63])
        # Block 3 pushes every later partition up by one; block 63 makes SYS_SW one block longer.
        sys_entry = partition(info, "sys")
        self.assertEqual((sys_entry["start_block"], sys_entry["block_count"]), (61, 81))
        body = payload.bodies["sys"]
        data = b"".join(self.ws.read_data(b, BLOCK_DATA) for b in (61, 62, 64))
        self.assertEqual(data, body)
        self.assertTrue(all(partition(info, k)["data"] == "ok" for k in ("bld", "sys", "rfs")))
        self.assertIn("\r- Program Terminated: SUCCESS -\r\n", text)

    def test_failing_blocks_become_runtime_bad_and_data_moves_on(self):
        payload = self.ws.payload()
        ecc_page = 141 * PAGES_PER_BLOCK + 5
        corrupt_page = 190 * PAGES_PER_BLOCK + 3
        run = self.ws.run_fwprog(payload, "--erase-fail", "2", "--program-fail", "60", "--ecc-error", str(ecc_page),
                                 "--corrupt-read", str(corrupt_page))
        text = run.text()
        cases = [
            ("bld", "erase failed. <block 2> Try next block...\r\n"),
            ("sys", "program failed. <block 60, page 0>\r\nlate developed bad block. <block 60>\r\n"),
            ("dsp", "read failed. <block 141, page 5>\r\nlate developed bad block. <block 141>\r\n"),
            ("rom", "check failed. <block 190, page 3>\r\nlate developed bad block. <block 190>\r\n"),
        ]
        for key, lines in cases:
            with self.subTest(key=key):
                self.assertIn(lines, image_block(key, text))
                self.expect_result(run, key, 0, payload)
        info = self.ws.dump_info()
        self.assertEqual({b["block"]: b["mark"] for b in info["bad_blocks"]},
                         {2: "runtime-bad", 60: "runtime-bad", 141: "runtime-bad", 190: "runtime-bad"})
        for key in ("bld", "sys", "dsp", "rom"):
            self.assertEqual(partition(info, key)["data"], "ok", key)
        self.assertEqual(self.ws.read_data(3, len(payload.bodies["bld"])), payload.bodies["bld"])

    def test_partition_out_of_good_blocks(self):
        payload = self.ws.payload()
        sys_blocks = ",".join(str(b) for b in range(60, 140))
        run = self.ws.run_fwprog(payload, "--program-fail", sys_blocks + ",52,53,54,55,56,57,58,59")
        for key in ("sys", "atf"):
            self.expect_result(run, key, -6, payload)
        self.assertEqual(run.result["bad_block_info"], (1 << 1) | (1 << 3))
        self.expect_result(run, "dsp", 0, payload)
        info = self.ws.dump_info()
        # A partition that could not be written stores no image size, so no reader loads it.
        self.assertEqual(partition(info, "sys")["actual_size"], 0)
        self.assertIn("\r%-26s: FAILURE\r\n" % "SYS_SW", run.text())


class DeviceTree(FwProgTest):
    def test_kernel_without_usable_device_tree_fails(self):
        cases = [("missing", None), ("no magic", b"\0" * 64), ("version 16", device_tree(version=16))]
        for label, dtb in cases:
            with self.subTest(label):
                payload = self.ws.payload(dtb=dtb if dtb is not None else b"")
                keys = ["lnx"] if dtb is None else ["lnx", "dtb"]
                run = self.ws.run_fwprog(payload, keys=keys)
                block = image_block("lnx", run.text())
                self.assertIn("\r\nDTB is not found in firmware!\r\nLinux can't be booted!\r\n\r\n", block)
                self.expect_result(run, "lnx", -2, payload)

    def test_device_tree_header_is_validated(self):
        # A device tree whose header fails the image checks is not written; the kernel's result
        # carries the check's code.
        cases = [  # label, header word, value, code, the check's line
            ("wrong crc", 0, 0x12345678, -3, "\r\nVerifying image crc ...\r\n\033[A\033[23CFAILED ("),
            ("wrong magic", 6, 0xa324eb91, -1, "\r\nwrong magic!\r\n"),
            ("version 0", 1, 0, -4, "\r\ninvalid version!\r\n"),
            ("body past its region", 3, 4096, -2, "\rDTB length is bigger than partition size\r\n"),
        ]
        for label, field, value, code, line in cases:
            with self.subTest(label):
                payload = self.ws.payload()
                payload.patch_header("dtb", field, value)
                run = self.ws.run_fwprog(payload, keys=["lnx", "dtb"])
                block = image_block("lnx", run.text())
                refusal = "\r\nDTB is not found in firmware!\r\nLinux can't be booted!\r\n\r\n"
                self.assertIn(refusal, block)
                self.assertLess(block.index(line), block.index(refusal))
                self.assertNotIn("Program DTB", block)
                self.expect_result(run, "lnx", code, payload)
                self.assertEqual(self.ws.read_main(427, 0), b"\xff" * 2048)
                self.assertIn("\r- Program Terminated: FAIL -\r\n", run.text())

    def test_no_block_left_for_the_device_tree(self):
        cases = [  # kernel size, extra options
            ("kernel fills its partition", 80 * BLOCK_DATA, []),
            ("bad block pushes the kernel into the last block", 79 * BLOCK_DATA, ["--program-fail", "350"]),
        ]
        for label, size, extra in cases:
            with self.subTest(label):
                payload = self.ws.payload(sizes={"lnx": size})
                run = self.ws.run_fwprog(payload, *extra, keys=["lnx", "dtb"])
                block = image_block("lnx", run.text())
                self.assertIn("Please reserve 1 block for Linux DTB! LINUX_Kernel\r\n\r\n", block)
                self.assertNotIn("Program DTB", block)
                self.expect_result(run, "lnx", -2, payload)
                kernel = payload.bodies["lnx"]
                self.assertEqual(self.ws.read_data(427, BLOCK_DATA), kernel[-BLOCK_DATA:])


    def test_device_tree_without_kernel_goes_into_the_kernel_span(self):
        first = self.ws.payload()
        self.ws.run_fwprog(first)
        cases = [  # label, dump before the run
            ("programmed device", "keep"),
            ("fresh device", "fresh"),
        ]
        for label, before in cases:
            with self.subTest(label):
                if before == "fresh":
                    os.remove(self.ws.nand)
                payload = self.ws.payload(dtb=device_tree(version=18))
                run = self.ws.run_fwprog(payload, keys=["dtb"])
                text = run.text()
                self.assertIn("\r\nDTB found in firmware!\r\n\rProgram DTB to the last block .\r\n", text)
                self.assertIn("\rLINUX_Kernel program ok\r\n\r\n", text)
                self.assertIn("\r%-26s: SUCCESS\r\n" % "LINUX_Kernel", text)
                self.assertIn("\r- Program Terminated: SUCCESS -\r\n", text)
                dtb = payload.bodies["dtb"]
                self.assertEqual(self.ws.read_data(427, len(dtb)), dtb)
                info = self.ws.dump_info()
                if before == "keep":  # the kernel itself is untouched
                    self.assertEqual(partition(info, "lnx")["actual_size"], len(first.bodies["lnx"]))
                    self.assertEqual(partition(info, "lnx")["data"], "ok")

    def test_device_tree_without_kernel_span_is_refused(self):
        self.ws.run_fwprog(self.ws.payload(), keys=["atf"])
        # A user table whose kernel partition has no blocks.
        with open(self.ws.nand, "r+b") as f:
            f.seek(PAGES_PER_BLOCK * (2048 + 64))
            table = bytearray(f.read(2048))
            struct.pack_into("<I", table, 20 + 4 * 64 + 40, 0)
            struct.pack_into("<I", table, 1228, zlib.crc32(bytes(table[:1228])))
            f.seek(PAGES_PER_BLOCK * (2048 + 64))
            f.write(table)
        payload = self.ws.payload()
        run = self.ws.run_fwprog(payload, keys=["dtb"])
        text = run.text()
        self.assertIn("\r\nDTB without kernel image: the table has no LINUX_Kernel partition to hold it!\r\n", text)
        self.assertNotIn("Program DTB", text)
        self.assertIn("\r- Program Terminated: FAIL -\r\n", text)
        self.assertEqual(run.result["flag"][9] >> 24, 2)


class TableWriteFailures(FwProgTest):
    def test_failed_table_write_fails_the_image(self):
        cases = [  # label, options, key, console line
            ("user table block", ["--erase-fail", "1"], "sys", None),
        ]
        for label, extra, key, line in cases:
            with self.subTest(label):
                payload = self.ws.payload()
                run = self.ws.run_fwprog(payload, *extra, keys=[key])
                block = image_block(key, run.text())
                self.assertIn("\r%s program failed\r\n\r\n" % PARTITIONS[key][2], block)
                if line:
                    self.assertIn(line, block)
                slot = PARTITIONS[key][3]
                self.assertNotEqual(run.result["flag"][slot] >> 24, 0)
                self.assertIn("\r- Program Terminated: FAIL -\r\n", run.text())


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
