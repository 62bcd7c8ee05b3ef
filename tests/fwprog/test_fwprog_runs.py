"""Runs over an earlier run's dump (a programmed one, one cut by a power loss) and the ends of a
run after a USB boot."""
import sys
import unittest

from fwprog_harness import KEYS, PARTITIONS, FwProgTest, Workspace, image_block, partition

IC_IALLUIS = 0xD508711F
ISB = 0xD5033FDF


class RepeatedRuns(FwProgTest):
    def test_second_run_reuses_tables_and_retries_runtime_bad_blocks(self):
        payload = self.ws.payload()
        first = self.ws.run_fwprog(payload, "--program-fail", "62")
        self.assertIn("late developed bad block. <block 62>", first.text())
        self.assertEqual([b["block"] for b in self.ws.dump_info()["bad_blocks"]], [62])

        second_payload = self.ws.payload(seed=2)
        second = self.ws.run_fwprog(second_payload)
        text = second.text()
        self.assertNotIn("WARNING", text)
        self.assertIn("runtime bad block <block 62>...\r\n", image_block("sys", text))
        self.assertIn("\r- Program Terminated: SUCCESS -\r\n", text)
        info = self.ws.dump_info()
        # The tables come from flash. The runtime-bad block stays inside SYS_SW's span, which ends
        # where DSP_uCode begins, so no partition moves and LINUX_RFS keeps off VIDEO_REC_IDX.
        self.assertEqual([(partition(info, k)["start_block"], partition(info, k)["block_count"])
                          for k in ("bld", "sys", "dsp", "rfs")], [(2, 2), (60, 80), (140, 48), (428, 112)])
        self.assertEqual(info["bad_blocks"], [])
        body = second_payload.bodies["sys"]
        self.assertEqual(b"".join(self.ws.read_data(b, 131072) for b in range(60, 68)), body)
        for key in ("bld", "sys", "lnx", "rfs"):
            self.assertEqual(partition(info, key)["image_crc"], second_payload.header(key)[0], key)

    def test_power_cut_then_clean_rerun(self):
        payload = self.ws.payload()
        cut = self.ws.run_fwprog(payload, "--power-cut-after", "700")
        self.assertEqual(cut.events["kind"], "power-cut")
        self.assertEqual(cut.status, 15)
        self.assertNotIn("Program Terminated", cut.text())

        rerun = self.ws.run_fwprog(payload)
        self.assertEqual(rerun.status, 0)
        self.assertIn("\r- Program Terminated: SUCCESS -\r\n", rerun.text())
        info = self.ws.dump_info()
        self.assertTrue(info["checks_passed"])
        for key in ("bld", "atf", "sys", "dsp", "rom", "lnx", "rfs"):
            self.assertEqual(partition(info, key)["data"], "ok", key)


def places(info):
    return {(p["table"], p["id"]): (p["start_block"], p["block_count"]) for p in info["partitions"]}


class Placement(FwProgTest):
    # Factory-bad patterns: inside spans, right after a span's last good block, at partition
    # starts (the user-table block among them) and near the device end.
    PATTERNS = ["5,63,350", "350,429", "430,431,543", "1,4,100,101,144", "60,140,188,348,428", "4093,4094,4095"]

    def test_programmed_partitions_keep_the_created_layout(self):
        for pattern in self.PATTERNS:
            with self.subTest(factory_bad=pattern):
                ws = Workspace()
                try:
                    payload = ws.payload()
                    ws.run_fwprog(payload, "--factory-bad", pattern, keys=[])  # the tables only
                    created = places(ws.dump_info())
                    run = ws.run_fwprog(payload)
                    self.assertIn("\r- Program Terminated: SUCCESS -\r\n", run.text())
                    info = ws.dump_info()
                    self.assertEqual(places(info), created)
                    self.assertTrue(info["checks_passed"])
                    for key in ("sys", "dsp", "rom", "lnx", "rfs"):
                        self.assertEqual(partition(info, key)["data"], "ok", key)
                finally:
                    ws.close()


class FailuresOnALaterRun(FwProgTest):
    def test_failed_image_names_no_image_on_flash(self):
        # Every block of the span fails to program: the old image is gone from its blocks.
        cases = [("atf", range(52, 60)), ("rom", range(188, 348))]
        for key, span in cases:
            with self.subTest(key):
                ws = Workspace()
                try:
                    payload = ws.payload()
                    ws.run_fwprog(payload)
                    run = ws.run_fwprog(ws.payload(seed=2), "--program-fail", ",".join(map(str, span)), keys=[key])
                    self.expect_result_in(run, key, -6)
                    info = ws.dump_info()
                    self.assertEqual(partition(info, key)["actual_size"], 0)
                    self.assertEqual(partition(info, key)["image_crc"], 0xFFFFFFFF)
                    self.assertEqual(partition(info, "bld")["data"], "ok")
                finally:
                    ws.close()

    def test_erase_failure_after_the_data_leaves_the_image_whole(self):
        cases = [("atf", 59), ("rom", 347), ("atf", 55)]  # key, failing block: the span's last, or one between
        for key, block in cases:
            with self.subTest(key=key, block=block):
                ws = Workspace()
                try:
                    payload = ws.payload()
                    run = ws.run_fwprog(payload, "--erase-fail", str(block), keys=[key])
                    self.assertIn("erase failed. <block %d> Try next block...\r\n" % block, run.text())
                    self.expect_result_in(run, key, 0)
                    info = ws.dump_info()
                    self.assertEqual(partition(info, key)["actual_size"], len(payload.bodies[key]))
                    self.assertEqual(partition(info, key)["data"], "ok")
                    self.assertEqual({b["block"]: b["mark"] for b in info["bad_blocks"]}, {block: "runtime-bad"})
                finally:
                    ws.close()

    def expect_result_in(self, run, key, code):
        slot = PARTITIONS[key][3]
        self.assertEqual(run.result["flag"][slot] >> 24, abs(code), key)


class UsbReturn(FwProgTest):
    def run_small(self, *extra):
        return self.ws.run_fwprog(self.ws.payload(), *extra, keys=["atf"])

    def test_ends_of_the_run(self):
        pair_at_3fc = ["--dram-word", "0x3fc=%#x" % IC_IALLUIS, "--dram-word", "0x400=%#x" % ISB]
        pair_at_100 = ["--dram-word", "0x100=%#x" % IC_IALLUIS, "--dram-word", "0x104=%#x" % ISB]
        cases = [  # label, options, run end kind, exit status, address, console line
            ("no usb boot", ["--command", "0x7e57"], "return", 0, None, None),
            ("usb, no pair", ["--usb-boot", "--command", "0x7e57"], "jump-boot-rom-usb", 12, 0x400, True),
            ("usb, pair at 0x100", ["--usb-boot", "--command", "0x7e57"] + pair_at_100, "jump-boot-rom-usb", 12,
             0x100, True),
            ("usb, pair across 0x400", ["--usb-boot", "--command", "0x7e57"] + pair_at_3fc, "jump-boot-rom-usb", 12,
             0x3FC, True),
            ("usb, stub entry", ["--usb-boot", "--command", "0x7e57", "--dram-word", "0xffffc=0x07000000"] + pair_at_100,
             "jump-boot-rom-usb", 12, 0x07000000, False),
            ("usb, other command", ["--usb-boot", "--command", "0x1234"], "soft-reset", 11, None, False),
            ("usb, no command", ["--usb-boot"], "soft-reset", 11, None, False),
        ]
        for label, extra, kind, status, addr, line in cases:
            with self.subTest(label):
                run = self.run_small(*extra)
                self.assertEqual((run.events["kind"], run.status), (kind, status))
                text = run.text()
                self.assertIn("\r- Program Terminated: SUCCESS -\r\n" + "\r" * 16, text)
                if addr is not None:
                    self.assertEqual(run.events["addr"], addr)
                if line:
                    self.assertTrue(text.endswith("VantaFlashFwProg_ReturnToUsb jump to 0x%x\r\n" % addr))
                    self.assertEqual(run.events["words"].get("UsbSoftDisconnect"), 1)
                else:
                    self.assertNotIn("ReturnToUsb", text)
                    if kind == "jump-boot-rom-usb":
                        self.assertEqual(run.events["words"].get("UsbSoftDisconnect"), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
