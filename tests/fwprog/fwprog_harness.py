"""Drives the host VantaFlashFwProg: builds payload images with the packer, runs the programmer
on a NAND dump in a temporary directory and reads back the console, the result record, the
end-of-run record and the dump (through the dump reader, and page by page)."""
import json
import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

from vanta_test_env import program, work_dir

FWPROG = program("VANTA_FWPROG")
PACKER = program("VANTA_IMAGE_PACK")
DUMP_READER = program("VANTA_NAND_DUMP_READER")

KEYS = ["bst", "bld", "pba", "atf", "sys", "dsp", "rom", "lnx", "dtb", "rfs"]
# Partition (table, id, name, result slot) of each programmed key.
PARTITIONS = {
    "bst": ("system", 0, "BOOTSTRAP", 0), "bld": ("system", 1, "BOOTLOADER", 1),
    "pba": ("system", 2, "FW_UPDATER", 2), "atf": ("system", 3, "ARM_TRUST_FW", 3),
    "sys": ("user", 1, "SYS_SW", 6), "dsp": ("user", 2, "DSP_uCode", 7),
    "rom": ("user", 3, "SYS_DATA", 8), "lnx": ("user", 4, "LINUX_Kernel", 9),
    "rfs": ("user", 5, "LINUX_RFS", 10),
}
ATTRIBUTES = {"bst": 1, "bld": 1, "pba": 1, "atf": 1, "sys": 9, "dsp": 1, "rom": 1, "lnx": 9, "rfs": 0}
SMALL_SIZES = {"bst": 2000, "bld": 98304, "pba": 300000, "atf": 65536, "sys": 1048576, "dsp": 200000,
               "rom": 500000, "lnx": 600000, "rfs": 800000}
VERSION = 0x01000000
DATE = 0x07E40B13

PAGE = 2048
SPARE = 64
PAGES_PER_BLOCK = 64
BLOCK_DATA = PAGE * PAGES_PER_BLOCK
RESULT_MAGIC = 0xB0329AC3
EXIT = {"return": 0, "halt": 10, "soft-reset": 11, "jump": 12, "power-cut": 15, "model-error": 70}


def device_tree(version=17):
    """A minimal flattened device tree (header, empty reservation map, an empty root node)."""
    struct_block = struct.pack(">IIII", 1, 0, 2, 9)
    off_struct = 40 + 16
    total = off_struct + len(struct_block)
    header = struct.pack(">10I", 0xD00DFEED, total, off_struct, total, 40, version, 16, 0, 0, len(struct_block))
    return header + bytes(16) + struct_block


def region_length(image_len):
    """The payload region of an image: header and body up to 2048 bytes, plus 256."""
    return (256 + image_len + 2047) // 2048 * 2048 + 256


class Payload:
    """Packed images in a directory: bodies, headers and paths by key."""

    def __init__(self, directory, sizes=None, dtb=None, seed=1):
        self.dir = directory
        self.bodies = {}
        rng = random.Random(seed)
        for key, size in dict(SMALL_SIZES, **(sizes or {})).items():
            self.bodies[key] = rng.randbytes(size)
        self.bodies["dtb"] = device_tree() if dtb is None else dtb
        self.paths = {}
        for key, body in self.bodies.items():
            self.pack(key, body)

    # The images the bootloader loads sit where their load ranges overlap nothing (the
    # programmer refuses a set whose ranges do); the others get distinct addresses.
    LOAD_ADDRS = {"bld": 0x10000000, "pba": 0x1000000, "atf": 0x4000, "sys": 0x20000}

    def mem_addr(self, key):
        return self.LOAD_ADDRS.get(key, 0x100000 * (KEYS.index(key) + 1))

    def pack(self, key, body):
        body_path = os.path.join(self.dir, key + ".body")
        with open(body_path, "wb") as f:
            f.write(body)
        path = os.path.join(self.dir, key + ".img")
        subprocess.run([PACKER, "--version", hex(VERSION), "--date", hex(DATE), "--mem-addr",
                        hex(self.mem_addr(key)), body_path, path], check=True)
        self.paths[key] = path

    def header(self, key):
        with open(self.paths[key], "rb") as f:
            return list(struct.unpack("<7I", f.read(28)))

    def patch_header(self, key, field, value):
        """Rewrites one header word: field 0 Crc32, 1 VerNum, 2 VerDate, 3 ImgLen, 4 MemAddr, 5 Flag, 6 Magic."""
        with open(self.paths[key], "r+b") as f:
            f.seek(4 * field)
            f.write(struct.pack("<I", value))

    def patch_body(self, key, offset, value):
        with open(self.paths[key], "r+b") as f:
            f.seek(256 + offset)
            f.write(bytes([value]))

    def args(self, keys=KEYS):
        return [a for key in keys if key in self.paths for a in ("--image", key + "=" + self.paths[key])]


class Run:
    def __init__(self, proc, work):
        self.status = proc.returncode
        self.console = proc.stdout
        self.stderr = proc.stderr.decode(errors="replace")
        with open(os.path.join(work, "events.json")) as f:
            self.events = json.load(f)
        self.result = None
        result_path = os.path.join(work, "result.bin")
        if os.path.exists(result_path):
            with open(result_path, "rb") as f:
                words = struct.unpack("<24I", f.read(96))
            self.result = {"magic": words[0], "bad_block_info": words[1], "flag": list(words[2:])}

    def text(self):
        return self.console.decode("latin-1")


class Workspace:
    """A temporary directory for payloads and the 528 MiB dump, removed by close()."""

    def __init__(self):
        self.work = work_dir("fwprog-")
        self.nand = os.path.join(self.work, "nand.bin")

    def close(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def payload(self, **kwargs):
        d = tempfile.mkdtemp(prefix="payload-", dir=self.work)
        return Payload(d, **kwargs)

    def run_fwprog(self, payload, *extra, keys=KEYS):
        cmd = [FWPROG, "--nand", self.nand, "--result", os.path.join(self.work, "result.bin"),
               "--events", os.path.join(self.work, "events.json")] + payload.args(keys) + list(extra)
        proc = subprocess.run(cmd, capture_output=True, timeout=600)
        run = Run(proc, self.work)
        if run.status != run.events["exit_status"]:
            raise AssertionError("exit status %d, run end %r: %s" % (run.status, run.events, run.stderr))
        return run

    def dump_info(self, *images, strict=True):
        """The reader's JSON report; images are (key, path) pairs of packed images the dump should
        hold. strict: a failed check (exit status 1) fails the caller; otherwise it is left to the
        caller in the report's checks_passed and problems."""
        args = [a for key, path in images for a in ("--image", key + "=" + path)]
        proc = subprocess.run([DUMP_READER, "--json"] + args + [self.nand], capture_output=True)
        if proc.returncode not in (0, 1):
            raise AssertionError("dump reader: %s" % proc.stderr.decode(errors="replace"))
        info = json.loads(proc.stdout)
        if info["checks_passed"] != (proc.returncode == 0):
            raise AssertionError("dump reader exit status %d with checks_passed %r" % (proc.returncode,
                                                                                      info["checks_passed"]))
        if strict and proc.returncode != 0:
            raise AssertionError("dump reader checks failed: %r" % info["problems"])
        return info

    def read_main(self, block, page):
        with open(self.nand, "rb") as f:
            f.seek((block * PAGES_PER_BLOCK + page) * (PAGE + SPARE))
            return f.read(PAGE)

    def read_data(self, block, length):
        """length bytes of main data from the pages of one block onwards."""
        data = b""
        page = 0
        while len(data) < length:
            data += self.read_main(block, page)
            page += 1
        return data[:length]


def partition(info, key):
    table, pid, _, _ = PARTITIONS[key]
    return next(p for p in info["partitions"] if p["table"] == table and p["id"] == pid)


def image_block(key, text):
    """The console text of one image, from its found line to its result line."""
    name = PARTITIONS[key][2]
    start = text.index("\r%s found in firmware!\r\n" % name)
    ends = []
    for verdict in ("ok", "failed"):
        line = "\r%s program %s\r\n\r\n" % (name, verdict)
        at = text.find(line, start)
        if at >= 0:
            ends.append(at + len(line))
    return text[start:min(ends)]


class FwProgTest(unittest.TestCase):
    """Each test gets its own workspace."""

    def setUp(self):
        self.ws = Workspace()
        self.addCleanup(self.ws.close)

    def expect_result(self, run, key, code, payload):
        slot = PARTITIONS[key][3]
        length = region_length(len(payload.bodies[key]))
        self.assertEqual(run.result["flag"][slot], (abs(code) << 24) | (length & 0xFFFFFF), key)
        verdict = "ok" if code >= 0 else "failed"
        self.assertIn("\r%s program %s\r\n\r\n" % (PARTITIONS[key][2], verdict), run.text())
