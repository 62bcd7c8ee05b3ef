#!/usr/bin/env python3
"""Benchmark of the flash programmer: programs a payload the size of a real one (about 40 MB)
into an erased NAND dump with the host program, and the same payload with the AArch64 image on
the chip runner when both are built, and compares the runs with a plain copy-and-compare of
the same bytes into an erased dump on this machine (the floor). Every run starts from a copy of
an erased dump file made before the clock starts; making one (the programmer does it when the
dump is missing) is timed on its own.

usage: bench_fwprog.py BUILD_DIR [CHIP_ELF]   (e.g. build/host; CHIP_ELF defaults to the
       aarch64 tree's VantaFlashFwProg.elf beside BUILD_DIR)
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

SIZES = {"bst": 2000, "bld": 200000, "pba": 2500000, "atf": 300000, "sys": 9000000, "dsp": 5000000,
         "rom": 10000000, "lnx": 6500000, "rfs": 7000000}
PAGE = 2048
PAGE_BYTES = PAGE + 64
DUMP_BYTES = 4096 * 64 * PAGE_BYTES


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = sys.argv[1]
    fwprog = os.path.join(build, "ssp/fwprog/VantaFlashFwProg")
    chip_run = os.path.join(build, "sim/chip/vanta_chip_run")
    chip_elf = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(build)), "aarch64", "ssp/fwprog/VantaFlashFwProg.elf")
    packer = os.path.join(build, "tools/vanta_image_pack")
    tests = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests")
    sys.path[:0] = [os.path.join(tests, "fwprog"), tests]
    os.environ.setdefault("VANTA_FWPROG", fwprog)
    os.environ.setdefault("VANTA_IMAGE_PACK", packer)
    os.environ.setdefault("VANTA_NAND_DUMP_READER", os.path.join(build, "tools/nand_dump_reader"))
    from fwprog_harness import Payload  # noqa: E402

    work = tempfile.mkdtemp(prefix="fwprog-bench-")
    try:
        payload = Payload(work, sizes=SIZES)
        total = sum(len(b) for b in payload.bodies.values())
        erased = os.path.join(work, "erased.bin")
        nand = os.path.join(work, "nand.bin")
        floor_file = os.path.join(work, "floor.bin")
        events = os.path.join(work, "events.json")
        start = time.perf_counter()
        made = subprocess.run([fwprog, "--nand", erased], stdout=subprocess.DEVNULL, check=False)
        create = time.perf_counter() - start
        if made.returncode != 0 or os.path.getsize(erased) != DUMP_BYTES:
            sys.exit("the programmer did not create an erased dump")
        shutil.copyfile(erased, nand)
        shutil.copyfile(erased, floor_file)

        args = [fwprog, "--nand", nand, "--events", events] + payload.args()
        start = time.perf_counter()
        proc = subprocess.run(args, stdout=subprocess.DEVNULL, check=False)
        wall = time.perf_counter() - start
        if proc.returncode != 0:
            sys.exit("programming run ended with status %d" % proc.returncode)

        chip = None
        if os.path.exists(chip_run) and os.path.exists(chip_elf):
            chip_nand = os.path.join(work, "chip-nand.bin")
            shutil.copyfile(erased, chip_nand)
            args = [chip_run, chip_elf, "--nand", chip_nand, "--stats"] + payload.args()
            start = time.perf_counter()
            proc = subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
            chip_wall = time.perf_counter() - start
            if proc.returncode != 0:
                sys.exit("chip programming run ended with status %d: %s" % (proc.returncode, proc.stderr.decode()))
            same = subprocess.run(["cmp", "-s", nand, chip_nand]).returncode == 0
            chip = (chip_wall, proc.stderr.decode().strip(), same)
            os.remove(chip_nand)

        # The floor: every body page by page into the page slots of an erased dump, then back.
        start = time.perf_counter()
        with open(floor_file, "r+b") as f:
            slot = 0
            for body in payload.bodies.values():
                for at in range(0, len(body), PAGE):
                    f.seek(slot * PAGE_BYTES)
                    f.write(body[at:at + PAGE])
                    slot += 1
            f.flush()
            slot = 0
            for body in payload.bodies.values():
                for at in range(0, len(body), PAGE):
                    page = body[at:at + PAGE]
                    f.seek(slot * PAGE_BYTES)
                    if f.read(len(page)) != page:
                        sys.exit("floor compare failed")
                    slot += 1
        floor = time.perf_counter() - start

        with open(events) as f:
            end = json.load(f)
        words = end.get("words", {})
        print("payload bytes          %d (%.1f MB)" % (total, total / 1e6))
        print("wall time (host)       %.3f s" % wall)
        if chip is None:
            print("chip runner            not built (%s, %s)" % (chip_run, chip_elf))
        else:
            print("wall time (chip)       %.3f s" % chip[0])
            print("ratio chip / host      %.2f" % (chip[0] / wall))
            print("chip core              %s" % chip[1].replace("chip: ", ""))
            print("dumps identical        %s" % ("yes" if chip[2] else "NO"))
        print("pages programmed       %d" % words["nand.page_programs"])
        print("pages read (compared)  %d" % words["nand.page_reads"])
        print("blocks erased          %d" % words["nand.block_erases"])
        print("model device time      %.3f s" % (words["nand.device_ns"] / 1e9))
        print("copy-and-compare floor %.3f s" % floor)
        print("erased dump creation   %.3f s (in no run)" % create)
        print("ratio run / floor      %.1f" % (wall / floor if floor > 0 else float("inf")))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
