"""The same cases through the host programs and through vanta_chip_run on the AArch64 images:
the dump, result record, console bytes, exit status and run-end record must be identical.

Needs the host build (this test's programs) and the aarch64 build (the images); without the
images the test is skipped (exit status 77)."""
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHIP_RUN = os.environ["VANTA_CHIP_RUN"]
HOST_FWPROG = os.environ["VANTA_FWPROG"]
HOST_VANTBOOT = os.environ["VANTA_VANTBOOT"]
CHIP_FWPROG = os.environ["VANTA_CHIP_FWPROG_ELF"]
CHIP_VANTBOOT = os.environ["VANTA_CHIP_VANTBOOT_ELF"]

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fwprog"))
from fwprog_harness import Payload  # noqa: E402

SHELL_SCRIPT = ["help", "show ptb", "show all", "show bbt", "readl 0x40", "readl 0xe8000000",
                "writel 0x10000000 0x12345678", "readl 0x10000000", "writel 0xec170068 0x1"]


class Outcome:
    """What one run left: exit status, console bytes, run-end record, result record, dump."""

    def __init__(self, proc, work, dump):
        self.status = proc.returncode
        self.console = proc.stdout
        self.stderr = proc.stderr.decode("latin-1")
        with open(os.path.join(work, "events.json")) as f:
            self.events = json.load(f)
        self.result = None
        if os.path.exists(os.path.join(work, "result.bin")):
            with open(os.path.join(work, "result.bin"), "rb") as f:
                self.result = f.read()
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
        cls.work = tempfile.mkdtemp(prefix="chip-runs-")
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
        self.assertEqual(chip.status, host.status)
        self.assertEqual(chip.console, host.console)
        self.assertEqual(chip.result, host.result)
        self.assertEqual(chip.dump, host.dump)
        if expect_kind:
            self.assertEqual(host.events["kind"], expect_kind, host.stderr)
        return os.path.join(self.work, name, "host", "nand.bin")

    def programmer(self, name, extra, chip_extra=()):
        result = ["--result", os.path.join(self.work, name, "%s", "result.bin")]
        host_cmd = [HOST_FWPROG] + self.payload.args() + list(extra)
        chip_cmd = [CHIP_RUN, CHIP_FWPROG] + self.payload.args() + list(extra) + list(chip_extra)
        host_cmd += [result[0], result[1] % "host"]
        chip_cmd += [result[0], result[1] % "chip"]
        return self.compare(name, host_cmd, chip_cmd, expect_kind="return")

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
        cases = [
            ("auto-boot", b"", [], None),
            ("shell script ending in the soft reset", shell, [], "soft-reset"),
            ("shell left waiting for a key", b"\r", [], "console-closed"),
            ("suspend-to-RAM requested", b"", ["--suspend-request"], "suspend"),
        ]
        for i, (name, console, extra, kind) in enumerate(cases):
            with self.subTest(name):
                self.compare("boot%d" % i, [HOST_VANTBOOT] + extra, [CHIP_RUN, CHIP_VANTBOOT] + extra, dump, console,
                             kind)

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
