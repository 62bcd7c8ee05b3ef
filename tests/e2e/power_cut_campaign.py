#!/usr/bin/env python3
"""Power cuts during a firmware update, on the host programs.

An old firmware is on the dump (with vendor data in the user-table block), a new one is being
programmed and the power goes at a chosen NAND operation of that run: every erase and program of
the table blocks and the bad-block-table blocks, the first and the last operation inside each
partition, and points spread over the whole run. For each cut device:
- without a re-run, the bootloader either boots whole images (the CRC of every loaded region equals
  the old or the new image's) or stops without entering anything;
- with a re-run of the update, the run ends SUCCESS, the dump reader passes, and the vendor pages
  hold what they held.
Then partial updates (bld+sys, atf, lnx+dtb, dtb alone) cut at every operation on the table blocks
and run with an ECC error or a silent flip on each table page: whenever a run says SUCCESS the dump
holds every image, the new ones and the old ones it was not given. Double cuts on the bad block
table's copies over a runtime-bad block inside SYS_SW never boot a torn image and lose no mark. A
stale vendor copy is never written over block 1's own vendor pages.
usage: power_cut_campaign.py [--jobs N] [--spread N] [--only PART..]   (the programs: see tests/vanta_test_env.py)
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import time
import zlib

from vanta_test_env import program, work_dir

PAGE, SPARE, PAGES_PER_BLOCK = 2048, 64, 64
RAW_PAGE = PAGE + SPARE
RO_BASE = 0x20000
# The load-region record the programmer fills for this build's RTOS image.
REGIONS = {"ro0": (0x20000, 0x60a734), "rw0": (0x6a9000, 0x8d7c0), "stub": (0x419c20, 0x18),
           "dsp": (0x62b000, 0x12a38)}
KEYS = ["bst", "bld", "pba", "atf", "sys", "dsp", "rom", "lnx", "dtb", "rfs"]
ATF_ADDR = 0x4000
FWPROG = program("VANTA_FWPROG")
VANTBOOT = program("VANTA_VANTBOOT")
PACKER = program("VANTA_IMAGE_PACK")
DUMP_READER = program("VANTA_NAND_DUMP_READER")
ARGS = None


def crc(data):
    return zlib.crc32(data) & 0xffffffff


def device_tree():
    return struct.pack(">10I", 0xD00DFEED, 72, 56, 72, 40, 17, 16, 0, 0, 16) + bytes(16) + \
        struct.pack(">IIII", 1, 0, 2, 9)


class Firmware:
    """A payload: image bodies of one generation, packed, and the CRCs a boot of it loads."""

    def __init__(self, directory, seed, sizes):
        self.dir = directory
        os.makedirs(directory)
        rng = random.Random(seed)
        rw_end = REGIONS["rw0"][0] + REGIONS["rw0"][1]
        bodies = {k: rng.randbytes(n) for k, n in sizes.items()}
        bodies["sys"] = rng.randbytes(rw_end - RO_BASE)
        bodies["dtb"] = device_tree()
        addrs = {"bld": 0x10000000, "pba": 0x1000000, "atf": ATF_ADDR, "sys": RO_BASE, "lnx": 0x80000}
        self.args = []
        self.by_key = {}
        for key, data in bodies.items():
            body_path = os.path.join(directory, key + ".body")
            img_path = os.path.join(directory, key + ".img")
            with open(body_path, "wb") as f:
                f.write(data)
            subprocess.run([PACKER, "--version", "0x01000000", "--date", "2020/11/19", "--mem-addr",
                            hex(addrs.get(key, 0)), body_path, img_path], check=True, stdout=subprocess.DEVNULL)
            self.args += ["--image", "%s=%s" % (key, img_path)]
            self.by_key[key] = ["--image", "%s=%s" % (key, img_path)]
        self.keys = list(bodies)
        sys_body = bodies["sys"]
        self.crcs = {"atf": crc(bodies["atf"])}
        for name, (start, size) in REGIONS.items():
            self.crcs[name] = crc(sys_body[start - RO_BASE:start - RO_BASE + size])


def run(cmd, events, stdin=b""):
    proc = subprocess.run(cmd + ["--events", events], input=stdin, capture_output=True, timeout=300)
    with open(events) as f:
        record = json.load(f)
    if proc.returncode != record["exit_status"]:
        raise AssertionError("exit status %d, record %r: %s" % (proc.returncode, record, proc.stderr))
    return proc.stdout.decode("latin-1"), record


def program(fw, dump, events, *extra):
    return run([FWPROG, "--nand", dump] + fw.args + list(extra), events)


def vendor_pages(dump, block):
    with open(dump, "rb") as f:
        out = b""
        for page in (1, 2):
            f.seek((block * PAGES_PER_BLOCK + page) * RAW_PAGE)
            out += f.read(PAGE)
        return out


def dump_info(dump, fw=None):
    """The reader's report; with a firmware, its images are among the checks."""
    images = fw.args if fw else []
    out = subprocess.run([DUMP_READER, "--json"] + images + [dump], capture_output=True).stdout
    return json.loads(out)


def classify_boot(record, old, new):
    """'stopped' (the shell waits), 'old' / 'new' / 'mixed' by the loaded images, or 'torn: ...'."""
    if record["kind"] == "console-closed":
        return "stopped"  # in the shell, nothing entered
    if not record["kind"].startswith("jump"):
        return "torn: the boot ended with %s" % record["kind"]
    words = record["words"]
    if words.get("atf_addr") != ATF_ADDR:
        return "torn: ATF address 0x%x" % words.get("atf_addr", 0)
    gens = set()
    for name in ["atf"] + list(REGIONS):
        got = words.get(name + "_crc")
        if got == old.crcs[name] and got == new.crcs[name]:
            continue
        if got == old.crcs[name]:
            gens.add(("atf" if name == "atf" else "sys", "old"))
        elif got == new.crcs[name]:
            gens.add(("atf" if name == "atf" else "sys", "new"))
        else:
            return "torn: %s region CRC 0x%08x is neither image's" % (name, got or 0)
    by_image = {}
    for image, gen in gens:
        by_image.setdefault(image, set()).add(gen)
    if any(len(g) > 1 for g in by_image.values()):
        return "torn: regions of one image from both generations"
    kinds = {g for image_gens in by_image.values() for g in image_gens}
    return kinds.pop() if len(kinds) == 1 else "mixed"


def cut_points(trace, info, spread):
    """Operation indexes (0-based: a cut after N operations) the campaign covers."""
    table_blocks = {0, info["system_table"]["user_table_block"]}
    for key in ("bbt_primary", "bbt_mirror"):
        if info[key]["exists"]:
            table_blocks.add(info[key]["block"])
    points = set()
    blocks = [int(where) if kind == "E" else int(where) // PAGES_PER_BLOCK for kind, where in trace]
    for n, blk in enumerate(blocks):
        if blk in table_blocks:
            points.add(n)
    for p in info["partitions"]:
        if p["block_count"] == 0 or p["start_block"] in table_blocks:
            continue
        span = range(p["start_block"], p["start_block"] + p["block_count"])
        inside = [n for n, blk in enumerate(blocks) if blk in span]
        if inside:
            points.update((inside[0], inside[-1]))
    step = max(1, len(blocks) // spread)
    points.update(range(step // 2, len(blocks), step))
    return sorted(points), len(blocks)


def one_point(n, work, old_dump, old, new, vendor_block, vendor, faults):
    dump = os.path.join(work, "cut-%d.bin" % n)
    events = os.path.join(work, "cut-%d.json" % n)
    shutil.copyfile(old_dump, dump)
    try:
        _, record = program(new, dump, events, "--power-cut-after", str(n), *faults)
        if record["kind"] != "power-cut":
            return n, "no cut (%s)" % record["kind"], []
        _, boot = run([VANTBOOT, "--nand", dump], events)
        verdict = classify_boot(boot, old, new)
        problems = []
        text, rerun = program(new, dump, events, *faults)
        if "\r- Program Terminated: SUCCESS -\r\n" not in text:
            problems.append("re-run did not end SUCCESS")
        info = dump_info(dump, new)
        if not info.get("checks_passed"):
            problems.append("dump reader: %s" % info.get("problems", "checks failed"))
        if vendor_pages(dump, vendor_block) != vendor:
            problems.append("vendor pages lost")
        return n, verdict, problems
    finally:
        os.remove(dump)


def campaign(work, old, new, factory_bad, faults):
    """One old dump, the update cut at each chosen point. Returns (summary line, failures)."""
    old_dump = os.path.join(work, "old.bin")
    text, _ = program(old, old_dump, os.path.join(work, "old.json"), *factory_bad)
    assert "Program Terminated: SUCCESS" in text, text
    info = dump_info(old_dump)
    # Vendor data in the user-table block, written as the factory would.
    vendor_block = info["system_table"]["user_table_block"]
    vendor = random.Random(3).randbytes(2 * PAGE)
    with open(old_dump, "r+b") as f:
        for i in range(2):
            f.seek((vendor_block * PAGES_PER_BLOCK + 1 + i) * RAW_PAGE)
            f.write(vendor[i * PAGE:(i + 1) * PAGE])

    # The operations of an uninterrupted update, in order.
    traced = os.path.join(work, "traced.bin")
    shutil.copyfile(old_dump, traced)
    trace_path = os.path.join(work, "trace.txt")
    text, _ = program(new, traced, os.path.join(work, "traced.json"), "--nand-trace", trace_path, *faults)
    assert "Program Terminated: SUCCESS" in text, text
    new_info = dump_info(traced)
    os.remove(traced)
    with open(trace_path) as f:
        trace = [line.split() for line in f]
    points, total = cut_points(trace, new_info, ARGS.spread)
    points = sorted(set(points) | set(cut_points(trace, info, ARGS.spread)[0]))

    tally, failures = {}, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        futures = [pool.submit(one_point, n, work, old_dump, old, new, vendor_block, vendor, faults)
                   for n in points]
        for fut in concurrent.futures.as_completed(futures):
            n, verdict, problems = fut.result()
            op = " ".join(trace[n])
            key = "torn" if verdict.startswith("torn") or verdict.startswith("no cut") else verdict
            tally[key] = tally.get(key, 0) + 1
            if key == "torn":
                failures.append((n, "cut after %d (%s): %s" % (n, op, verdict)))
            for problem in problems:
                failures.append((n, "cut after %d (%s), re-run: %s" % (n, op, problem)))
    os.remove(old_dump)
    summary = "update of %d operations, %d cut points: %s" % (
        total, len(points), ", ".join("%s %d" % kv for kv in sorted(tally.items())))
    return summary, [line for _, line in sorted(failures)]


def given(fw, keys):
    """The payload arguments of the images keys of fw."""
    return [a for key in keys for a in fw.by_key[key]]


def mixed_images(old, new, keys):
    """What the dump should hold after an update of keys: those images new, every other one old."""
    return [a for key in old.keys for a in (new if key in keys else old).by_key[key]]


def images_hold(dump, old, new, keys):
    out = subprocess.run([DUMP_READER, "--json"] + mixed_images(old, new, keys) + [dump], capture_output=True).stdout
    info = json.loads(out)
    bad = ["%s %s" % (p["name"], p["data"]) for p in info["partitions"] if p["data"] not in ("ok", "-", "")]
    return info.get("checks_passed"), "; ".join(info.get("problems", []) + bad) or "checks failed"


def traced(work, dump, args, name):
    """The operations of a run over a copy of dump, in order, as (kind, block, page in block)."""
    copy = os.path.join(work, name + ".bin")
    trace_path = os.path.join(work, name + ".trace")
    shutil.copyfile(dump, copy)
    try:
        run([FWPROG, "--nand", copy, "--nand-trace", trace_path] + args, os.path.join(work, name + ".json"))
    finally:
        os.remove(copy)
    with open(trace_path) as f:
        ops = []
        for kind, where in (line.split() for line in f):
            block = int(where) if kind == "E" else int(where) // PAGES_PER_BLOCK
            ops.append((kind, block, 0 if kind == "E" else int(where) % PAGES_PER_BLOCK))
    os.remove(trace_path)
    return ops


def table_blocks(dump):
    info = dump_info(dump)
    blocks = {0, info["system_table"]["user_table_block"]}
    blocks.update(info[key]["block"] for key in ("bbt_primary", "bbt_mirror") if info[key]["exists"])
    return blocks


def base_dump(work, old, name, *faults):
    """The old firmware programmed, with vendor data in the user table's block that a later run
    copied beside the bad block table. Returns (dump, vendor block, vendor bytes)."""
    dump = os.path.join(work, name + ".bin")
    text, _ = program(old, dump, os.path.join(work, name + ".json"), *faults)
    assert "Program Terminated: SUCCESS" in text, text
    block = dump_info(dump)["system_table"]["user_table_block"]
    vendor = random.Random(3).randbytes(2 * PAGE)
    with open(dump, "r+b") as f:
        for i in range(2):
            f.seek((block * PAGES_PER_BLOCK + 1 + i) * RAW_PAGE)
            f.write(vendor[i * PAGE:(i + 1) * PAGE])
    text, _ = run([FWPROG, "--nand", dump] + given(old, ["atf"]) + list(faults), os.path.join(work, name + ".json"))
    assert "Program Terminated: SUCCESS" in text, text
    return dump, block, vendor


def partial_point(work, base, old, new, keys, tag, cut, faults):
    """One partial update of keys over a copy of base: cut after operation cut (None: no cut) with
    the faults, then a clean re-run. Whenever a run says SUCCESS every image must be on the dump
    (new for keys, old for the rest); the re-run must say SUCCESS."""
    dump = os.path.join(work, tag + ".bin")
    events = os.path.join(work, tag + ".json")
    shutil.copyfile(base, dump)
    problems = []
    try:
        extra = ["--power-cut-after", str(cut)] if cut is not None else []
        text, _ = run([FWPROG, "--nand", dump] + given(new, keys) + extra + faults, events)
        if "Program Terminated: SUCCESS" in text:
            ok, why = images_hold(dump, old, new, keys)
            if not ok:
                problems.append("said SUCCESS, dump reader: %s" % why)
        text, _ = run([FWPROG, "--nand", dump] + given(new, keys), events)
        if "Program Terminated: SUCCESS" not in text:
            problems.append("re-run did not end SUCCESS")
        else:
            ok, why = images_hold(dump, old, new, keys)
            if not ok:
                problems.append("re-run said SUCCESS, dump reader: %s" % why)
    finally:
        os.remove(dump)
    return problems


def partial_updates(work, old, new):
    """Partial updates cut at every operation on the table blocks (the tables, the bad block
    table's copies with the table copy beside them), and run with an ECC error or a silent flip
    on each table page."""
    base, user_block, _ = base_dump(work, old, "partial-base")
    blocks = table_blocks(base)
    jobs, failures = [], []
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        for keys in (["bld", "sys"], ["atf"], ["lnx", "dtb"], ["dtb"]):
            name = "+".join(keys)
            ops = traced(work, base, given(new, keys), "partial-" + name)
            for n, (kind, block, page) in enumerate(ops):
                if block in blocks:
                    jobs.append((name, "cut after %d (%s %d/%d)" % (n, kind, block, page),
                                 pool.submit(partial_point, work, base, old, new, keys, "p-%s-%d" % (name, n), n, [])))
            pages = [0, 2, user_block * PAGES_PER_BLOCK] + [b * PAGES_PER_BLOCK for b in sorted(blocks - {0, user_block})]
            for page in pages:
                for fault in ("--ecc-error", "--corrupt-read"):
                    jobs.append((name, "%s %d" % (fault, page),
                                 pool.submit(partial_point, work, base, old, new, keys,
                                             "f-%s-%d%s" % (name, page, fault), None, [fault, str(page)])))
        for name, what, fut in jobs:
            failures += ["%s, %s: %s" % (name, what, problem) for problem in fut.result()]
    os.remove(base)
    return "%d runs" % len(jobs), failures


def bbt_pair(work, base, old, new, keys, first, runtime_bad):
    """The update cut at operation first of its run, then the re-run cut at each erase or first
    page of a bad block table copy: no boot in between is torn, a last re-run recovers and the
    runtime-bad block keeps its mark."""
    dump = os.path.join(work, "b-%d.bin" % first)
    events = os.path.join(work, "b-%d.json" % first)
    shutil.copyfile(base, dump)
    failures = []
    args = given(new, keys)
    try:
        run([FWPROG, "--nand", dump, "--power-cut-after", str(first)] + args, events)
        ops = traced(work, dump, args, "b-%d-trace" % first)
        copies = table_blocks(dump) - {0, dump_info(dump)["system_table"]["user_table_block"]}
        seconds = [n for n, (kind, block, page) in enumerate(ops) if block in copies and page == 0]
        for second in seconds:
            what = "cuts after %d and %d" % (first, second)
            twice = os.path.join(work, "b-%d-%d.bin" % (first, second))
            shutil.copyfile(dump, twice)
            try:
                _, boot = run([VANTBOOT, "--nand", dump], events)
                verdict = classify_boot(boot, old, new)
                if verdict.startswith("torn"):
                    failures.append("%s, boot after the first: %s" % (what, verdict))
                run([FWPROG, "--nand", twice, "--power-cut-after", str(second)] + args, events)
                _, boot = run([VANTBOOT, "--nand", twice], events)
                verdict = classify_boot(boot, old, new)
                if verdict.startswith("torn"):
                    failures.append("%s, boot after both: %s" % (what, verdict))
                text, _ = run([FWPROG, "--nand", twice] + args, events)
                ok, why = images_hold(twice, old, new, keys)
                if "Program Terminated: SUCCESS" not in text or not ok:
                    failures.append("%s, re-run: %s" % (what, "not SUCCESS" if ok else why))
                marks = dump_info(twice)["bad_blocks"]
                if {"block": runtime_bad, "mark": "runtime-bad"} not in marks:
                    failures.append("%s: block %d lost its runtime-bad mark" % (what, runtime_bad))
            finally:
                os.remove(twice)
    finally:
        os.remove(dump)
    return failures


def bbt_double_cuts(work, old, new):
    """A device with a block inside SYS_SW that went bad at run time; an update that leaves SYS_SW
    alone is cut in an erase or first page of a bad block table copy, and its re-run is cut in
    one of them again."""
    runtime_bad = 70
    base, _, _ = base_dump(work, old, "bbt-base", "--program-fail", str(runtime_bad))
    keys = ["atf"]
    copies = table_blocks(base) - {0, dump_info(base)["system_table"]["user_table_block"]}
    ops = traced(work, base, given(new, keys), "bbt-first")
    firsts = [n for n, (kind, block, page) in enumerate(ops) if block in copies and page == 0]
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        futures = [pool.submit(bbt_pair, work, base, old, new, keys, n, runtime_bad) for n in firsts]
        for fut in futures:
            failures += fut.result()
    os.remove(base)
    return "%d first cuts" % len(firsts), failures


def stale_vendor_copy(work, old, new):
    """Vendor pages that changed after a run had copied them beside the bad block table, and an
    update whose user table page reads with an ECC error or a flipped bit: block 1's own vendor
    bytes are kept, on block 1 and in the copies that the next run writes."""
    base, block, _ = base_dump(work, old, "vendor-base")
    changed = random.Random(4).randbytes(2 * PAGE)
    with open(base, "r+b") as f:
        for i in range(2):
            f.seek((block * PAGES_PER_BLOCK + 1 + i) * RAW_PAGE)
            f.write(changed[i * PAGE:(i + 1) * PAGE])
    failures = []
    for fault in ("--ecc-error", "--corrupt-read"):
        dump = os.path.join(work, "vendor%s.bin" % fault)
        shutil.copyfile(base, dump)
        try:
            run([FWPROG, "--nand", dump, fault, str(block * PAGES_PER_BLOCK)] + given(new, ["atf"]),
                os.path.join(work, "vendor.json"))
            text, _ = run([FWPROG, "--nand", dump] + given(new, ["atf"]), os.path.join(work, "vendor.json"))
            if "Program Terminated: SUCCESS" not in text:
                failures.append("%s: the re-run did not end SUCCESS" % fault)
            info = dump_info(dump)
            for where in [block] + [info[key]["block"] for key in ("bbt_primary", "bbt_mirror")]:
                if vendor_pages(dump, where) != changed:
                    failures.append("%s: block %d does not hold the vendor bytes of block %d" % (fault, where, block))
        finally:
            os.remove(dump)
    os.remove(base)
    return "2 runs", failures


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--spread", type=int, default=48)
    parser.add_argument("--only", nargs="*", help="run only these parts (cuts, bad-block-cuts, partial, bbt, vendor)")
    ARGS = parser.parse_args()
    work = work_dir("powercut-")
    try:
        sizes_old = {"bst": 2000, "bld": 98304, "pba": 300000, "atf": 65536, "dsp": 200000, "rom": 500000,
                     "lnx": 600000, "rfs": 800000}
        sizes_new = {"bst": 2100, "bld": 120000, "pba": 280000, "atf": 70000, "dsp": 260000, "rom": 450000,
                     "lnx": 650000, "rfs": 700000}
        old = Firmware(os.path.join(work, "old"), 1, sizes_old)
        new = Firmware(os.path.join(work, "new"), 2, sizes_new)
        scenarios = [  # name, part, factory-bad blocks of the device, faults of every update run
            ("good device", "cuts", [], []),
            # A factory-bad block inside the RTOS image's data, and a block that goes bad during
            # the update, so that the bad block table is rewritten and cut too.
            ("bad blocks", "bad-block-cuts", ["--factory-bad", "100"], ["--program-fail", "70"]),
        ]
        failing = 0
        parts = [(name, part, lambda f=factory_bad, g=faults: campaign(work, old, new, f, g))
                 for name, part, factory_bad, faults in scenarios]
        parts += [("partial updates", "partial", lambda: partial_updates(work, old, new)),
                  ("bad block table double cuts", "bbt", lambda: bbt_double_cuts(work, old, new)),
                  ("stale vendor copy", "vendor", lambda: stale_vendor_copy(work, old, new))]
        for name, part, scenario in parts:
            if ARGS.only and part not in ARGS.only:
                continue
            started = time.monotonic()
            summary, failures = scenario()
            print("%s: %s (%.0f s)" % (name, summary, time.monotonic() - started))
            for line in failures:
                print("  FAIL " + line)
            failing += len(failures)
        return 1 if failing else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())


# ---- A cut inside the device tree's pages ----------------------------------------------------
# Run with: python3 -m unittest power_cut_campaign.DeviceTreeCut (the campaign above is main()).
import unittest  # noqa: E402


def large_device_tree(size, seed):
    """A flattened device tree header of version 17 followed by size - 40 bytes: several pages."""
    header = struct.pack(">10I", 0xD00DFEED, size, 40, size, 40, 17, 16, 0, 0, 0)
    return header + random.Random(seed).randbytes(size - len(header))


class DeviceTreeCut(unittest.TestCase):
    """The power goes while the device tree's pages are programmed. The tables then never name
    a kernel with a tree that is not the one they record: an update of the kernel and its tree
    names the kernel only after the tree is whole, and a tree-only update records the new tree
    before writing it, so the dump reader flags the torn tree without the packed images. A
    re-run repairs it."""

    @classmethod
    def setUpClass(cls):
        cls.work = work_dir("dtbcut-")
        sizes = {"bst": 2000, "bld": 98304, "pba": 300000, "atf": 65536, "dsp": 200000, "rom": 500000,
                 "lnx": 600000, "rfs": 800000}
        cls.old = Firmware(os.path.join(cls.work, "old"), 1, sizes)
        cls.old_dump = os.path.join(cls.work, "old.bin")
        text, _ = program(cls.old, cls.old_dump, os.path.join(cls.work, "old.json"))
        assert "Program Terminated: SUCCESS" in text, text
        kernel = next(p for p in dump_info(cls.old_dump)["partitions"] if p["table"] == "user" and p["id"] == 4)
        cls.dtb_block = kernel["start_block"] + kernel["block_count"] - 1
        # The new kernel and a new tree of five pages.
        cls.new = {}
        for key, data in (("lnx", random.Random(7).randbytes(650000)), ("dtb", large_device_tree(5 * PAGE, 8))):
            body, img = os.path.join(cls.work, key + ".body"), os.path.join(cls.work, key + ".img")
            with open(body, "wb") as f:
                f.write(data)
            subprocess.run([PACKER, "--version", "0x01000000", "--date", "2020/11/19", "--mem-addr",
                            "0x80000" if key == "lnx" else "0", body, img], check=True, stdout=subprocess.DEVNULL)
            cls.new[key] = ["--image", "%s=%s" % (key, img)]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def tree_cuts(self, args):
        """(cut point, operation) of the tree block's last erase and the first six page programs
        after it in an uninterrupted run of the update (the kernel's writer erases the block too)."""
        traced = os.path.join(self.work, "traced.bin")
        trace_path = os.path.join(self.work, "trace.txt")
        shutil.copyfile(self.old_dump, traced)
        run([FWPROG, "--nand", traced, "--nand-trace", trace_path] + args, os.path.join(self.work, "t.json"))
        os.remove(traced)
        with open(trace_path) as f:
            trace = [line.split() for line in f]
        first = self.dtb_block * PAGES_PER_BLOCK
        erase = max(n for n, op in enumerate(trace) if op == ["E", str(self.dtb_block)])
        return [(n, " ".join(op)) for n, op in enumerate(trace)
                if n == erase or (n > erase and op[0] == "P" and first <= int(op[1]) < first + 6)]

    def cut_and_check(self, args, check):
        cuts = self.tree_cuts(args)
        self.assertEqual(len(cuts), 7)
        dump = os.path.join(self.work, "cut.bin")
        events = os.path.join(self.work, "cut.json")
        for n, op in cuts:
            with self.subTest(cut=n, op=op):
                shutil.copyfile(self.old_dump, dump)
                _, record = run([FWPROG, "--nand", dump, "--power-cut-after", str(n)] + args, events)
                self.assertEqual(record["kind"], "power-cut")
                check(dump_info(dump))
                text, _ = run([FWPROG, "--nand", dump] + args, events)
                self.assertIn("\r- Program Terminated: SUCCESS -\r\n", text)
                after = dump_info(dump)
                self.assertTrue(after["checks_passed"], after["problems"])
                self.assertEqual(after["device_tree"]["state"], "ok")
        os.remove(dump)

    def test_a_tree_only_update_cut_in_the_tree_is_flagged(self):
        def check(info):
            self.assertFalse(info["checks_passed"])
            self.assertIn(info["device_tree"]["state"], ("torn", "missing"))
        self.cut_and_check(self.new["dtb"], check)

    def test_a_kernel_update_cut_in_its_tree_names_no_kernel(self):
        def check(info):
            kernel = next(p for p in info["partitions"] if p["table"] == "user" and p["id"] == 4)
            self.assertEqual(kernel["actual_size"], 0)
            self.assertIsNone(info["device_tree"])
        self.cut_and_check(self.new["lnx"] + self.new["dtb"], check)
