"""The programmer refuses an image set whose load ranges overlap: ATF, the firmware updater, the
RTOS regions and the bootloader's memory, the payload's images taken in place of what the
tables hold. A refused set writes nothing and ends FAIL."""
import hashlib
import sys
import unittest

from fwprog_harness import KEYS, PARTITIONS, FwProgTest, region_length


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class LoadRanges(FwProgTest):
    def test_overlapping_sets_are_refused_and_leave_the_dump_as_it_was(self):
        good = self.ws.payload()
        run = self.ws.run_fwprog(good)
        self.assertIn("\r- Program Terminated: SUCCESS -\r\n", run.text())
        programmed = digest(self.ws.nand)
        cases = [  # label, image sizes, load addresses, keys given, the refusal's two ranges
            ("ATF of 200,000 bytes at 0x4000 under the RTOS region at 0x20000", {"atf": 200000}, {}, KEYS,
             "ARM_TRUST_FW [0x00004000, +0x30d40) overlaps SYS_SW read-only region [0x00020000, +0x60a734)"),
            # The RTOS image is not in the payload: its regions come from the table.
            ("the same ATF alone", {"atf": 200000}, {}, ["atf"],
             "ARM_TRUST_FW [0x00004000, +0x30d40) overlaps SYS_SW read-only region [0x00020000, +0x60a734)"),
            ("an updater over the bootloader's memory", {}, {"pba": 0x10800000}, ["pba", "dsp"],
             "BOOTLOADER memory [0x10000000, +0x900000) overlaps FW_UPDATER [0x10800000, +0x493e0)"),
            ("an updater over the partition tables", {}, {"pba": 0x3000}, KEYS,
             "partition tables [0x00000000, +0x3400) overlaps FW_UPDATER [0x00003000, +0x493e0)"),
        ]
        for i, (label, sizes, addrs, keys, ranges) in enumerate(cases):
            with self.subTest(label):
                payload = self.ws.payload(sizes=sizes, seed=10 + i)
                for key, addr in addrs.items():
                    payload.LOAD_ADDRS = dict(payload.LOAD_ADDRS, **{key: addr})
                    payload.pack(key, payload.bodies[key])
                run = self.ws.run_fwprog(payload, keys=keys)
                text = run.text()
                self.assertIn("\r\nERROR: load range of %s: image set refused, nothing is programmed!\r\n" % ranges,
                              text)
                self.assertIn("\r- Program Terminated: FAIL -\r\n", text)
                self.assertNotIn("Program image to NAND flash", text)
                for key in keys:
                    if key in PARTITIONS:
                        self.assertEqual(run.result["flag"][PARTITIONS[key][3]],
                                         (1 << 24) | (region_length(len(payload.bodies[key])) & 0xFFFFFF), key)
                self.assertEqual(digest(self.ws.nand), programmed)


if __name__ == "__main__":
    unittest.main(argv=sys.argv)
