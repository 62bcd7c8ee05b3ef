"""The tables on the dump when they are damaged: an unreadable user table, spans that do not fit
the device, a worn bad block table block, and a power cut while the user table's block is
rewritten. Each run that meets one must leave tables that the next run and the dump reader take."""
import struct
import sys
import unittest
import zlib

from fwprog_harness import PAGE, PAGES_PER_BLOCK, SPARE, FwProgTest, image_block, partition

USER_TABLE_PAGE = 1 * PAGES_PER_BLOCK
SYS_TABLE_PAGE = 2
RECREATED = "\r%-26s: RECREATED\r\n" % "PARTITION_TABLE"
SUCCESS = "\r- Program Terminated: SUCCESS -\r\n"
ATF_ENTRY = 16 + 3 * 64  # system entry 3 in the system table


class DamagedTables(FwProgTest):
    def write_main(self, page, data):
        with open(self.ws.nand, "r+b") as f:
            f.seek(page * (PAGE + SPARE))
            f.write(data)

    def programmed_dump(self):
        payload = self.ws.payload()
        first = self.ws.run_fwprog(payload)
        self.assertIn(SUCCESS, first.text())
        return payload

    def expect_sound_dump(self, keys):
        info = self.ws.dump_info()
        self.assertTrue(info["checks_passed"])
        self.assertTrue(info["user_table"]["crc_ok"])
        for key in keys:
            self.assertEqual(partition(info, key)["data"], "ok", key)
        return info

    def test_unreadable_user_table_is_restored_from_its_copy(self):
        payload = self.programmed_dump()
        run = self.ws.run_fwprog(payload, "--ecc-error", str(USER_TABLE_PAGE))
        text = run.text()
        self.assertIn("\r\nNAND: the user partition table is restored from its copy\r\n", text)
        self.assertNotIn(RECREATED, text)
        self.assertIn(SUCCESS, text)
        self.assertIn("\rLINUX_Kernel found in firmware!\r\n", text)
        info = self.expect_sound_dump(["sys", "dsp", "rom", "lnx", "rfs"])
        names = [p["name"] for p in info["partitions"] if p["table"] == "user"]
        self.assertEqual(names[:6], ["VENDOR_DATA", "SYS_SW", "DSP_uCode", "SYS_DATA", "LINUX_Kernel", "LINUX_RFS"])
        self.assertEqual(info["user_table"]["bbt_primary_block"], 4095)
        again = self.ws.run_fwprog(payload, keys=["atf"])
        self.assertNotIn(RECREATED, again.text())

    def test_system_table_that_puts_a_partition_on_a_table_copy_is_restored(self):
        payload = self.programmed_dump()
        table = bytearray(self.ws.read_main(0, SYS_TABLE_PAGE)[:596])
        struct.pack_into("<II", table, ATF_ENTRY + 40, 1, 4095)  # BlkCount, StartBlkAddr
        struct.pack_into("<I", table, 592, zlib.crc32(bytes(table[:592])))
        self.write_main(SYS_TABLE_PAGE, bytes(table))

        run = self.ws.run_fwprog(payload, keys=["atf"])
        self.assertIn("\r\nNAND: the system partition table is restored from its copy\r\n", run.text())
        self.assertIn(SUCCESS, run.text())
        info = self.expect_sound_dump(["atf"])
        self.assertEqual(partition(info, "atf")["start_block"], 52)
        self.assertTrue(info["bbt_primary"]["signature_ok"])
        self.assertEqual(info["bbt_in_use"], "primary")

    def test_a_run_that_loses_an_image_it_was_not_given_ends_fail_naming_it(self):
        payload = self.programmed_dump()
        info = self.ws.dump_info()
        cases = [
            # A torn data block of an image the run does not write.
            ("DSP_uCode", "IMAGE NOT WHOLE", partition(info, "dsp")["start_block"], 0, None),
            # A user table that no longer reads, with no copy beside the bad block table: laid out
            # anew, it names none of the images it held.
            ("SYS_SW", "IMAGE LOST", 1, 0, [4095, 4094]),
        ]
        for name, verdict, block, page, drop_copies in cases:
            with self.subTest(name):
                self.ws.run_fwprog(payload)
                data = bytearray(self.ws.read_main(block, page))
                data[40] ^= 0x10
                self.write_main(block * PAGES_PER_BLOCK + page, bytes(data))
                for copy in drop_copies or []:
                    # Only the bad block table and vendor pages: the slots of the table copy erased.
                    with open(self.ws.nand, "r+b") as f:
                        f.seek((copy * PAGES_PER_BLOCK + 4) * (PAGE + SPARE))
                        f.write(b"\xff" * (PAGES_PER_BLOCK - 4) * (PAGE + SPARE))
                text = self.ws.run_fwprog(payload, keys=["atf"]).text()
                self.assertIn("\r%-26s: %s\r\n" % (name, verdict), text)
                self.assertIn("\r- Program Terminated: FAIL -\r\n", text)
                self.assertIn("\rARM_TRUST_FW program ok\r\n", text)

    def test_worn_bad_block_table_block_moves_the_copy(self):
        payload = self.ws.payload()
        for label in ("first run", "later run"):
            with self.subTest(label):
                run = self.ws.run_fwprog(payload, "--erase-fail", "4095")
                text = run.text()
                self.assertNotIn("VantaRTSL_NandUpdateBBT FAIL", text)
                self.assertIn(SUCCESS, text)
                self.assertIn("\rARM_TRUST_FW program ok\r\n\r\n", image_block("atf", text))
                info = self.expect_sound_dump(["bld", "atf", "sys", "rfs"])
                self.assertEqual((info["user_table"]["bbt_primary_block"], info["user_table"]["bbt_mirror_block"]),
                                 (4093, 4094))
                self.assertIn({"block": 4095, "mark": "runtime-bad"}, info["bad_blocks"])

    def test_power_cut_in_the_user_table_block_keeps_the_vendor_data(self):
        payload = self.programmed_dump()
        vendor = [bytes((i * 7 + n) & 0xFF for i in range(PAGE)) for n in (1, 2)]
        for n, data in enumerate(vendor):
            self.write_main(USER_TABLE_PAGE + 1 + n, data)
        # The first run after the vendor data appeared copies it beside the table copies; the
        # next one has the op count that the cut run repeats.
        self.ws.run_fwprog(payload, keys=["dsp"])
        counted = self.ws.run_fwprog(payload, keys=["dsp"])
        ops = counted.events["words"]["nand.page_programs"] + counted.events["words"]["nand.block_erases"]
        # The run ends with the user table write: erase, two vendor pages, the table page, then
        # a slot of the table copy (five pages) in each bad block table copy's block. The cut
        # tears the first vendor page after the erase.
        slots = 2 * 5
        cut = self.ws.run_fwprog(payload, "--power-cut-after", str(ops - 3 - slots), keys=["dsp"])
        self.assertEqual(cut.events["kind"], "power-cut")
        self.assertNotEqual(self.ws.read_main(1, 1), vendor[0])
        self.assertNotEqual(self.ws.read_main(1, 2), vendor[1])

        rerun = self.ws.run_fwprog(payload)
        self.assertIn("\r\nNAND: the user partition table is restored from its copy\r\n", rerun.text())
        self.assertIn(SUCCESS, rerun.text())
        self.expect_sound_dump(["bld", "atf", "sys", "dsp", "rom", "lnx", "rfs"])
        for block in (1, 4095, 4094):
            self.assertEqual([self.ws.read_main(block, p) for p in (1, 2)], vendor, block)

        # Every cut in the run's last table writes (both bad block table copies, then the user
        # table's block) leaves a copy that the re-run restores.
        for after in range(ops - 16 - slots, ops):
            with self.subTest(cut_after=after):
                cut = self.ws.run_fwprog(payload, "--power-cut-after", str(after), keys=["dsp"])
                self.assertEqual(cut.events["kind"], "power-cut")
                rerun = self.ws.run_fwprog(payload, keys=["dsp"])
                self.assertIn(SUCCESS, rerun.text())
                for block in (1, 4095, 4094):
                    self.assertEqual([self.ws.read_main(block, p) for p in (1, 2)], vendor, block)


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
