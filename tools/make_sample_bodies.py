#!/usr/bin/env python3
"""Writes sample bodies of the ten payload images (deterministic bytes; the device tree is a
minimal flattened device tree) for builds that have no real firmware images.

usage: make_sample_bodies.py OUTDIR
Writes OUTDIR/<key>.body for key in bst bld pba atf sys dsp rom lnx dtb rfs.
"""
import os
import random
import struct
import sys

# The RTOS image covers every load region of the build's region record (the last ends at
# 0x7167c0 from the image start), so a boot loads image bytes, not erased flash.
SIZES = {
    "bst": 2000, "bld": 98304, "pba": 300000, "atf": 65536, "sys": 7602176,
    "dsp": 200000, "rom": 500000, "lnx": 600000, "rfs": 800000,
}


def device_tree():
    """An empty FDT: header, memory reservation terminator, an empty root node."""
    struct_block = struct.pack(">IIII", 1, 0, 2, 9)  # BEGIN_NODE "", END_NODE, END
    off_rsvmap = 40
    off_struct = off_rsvmap + 16
    off_strings = off_struct + len(struct_block)
    total = off_strings
    header = struct.pack(">10I", 0xD00DFEED, total, off_struct, off_strings, off_rsvmap, 17, 16, 0, 0,
                         len(struct_block))
    return header + bytes(16) + struct_block


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(0x5eed)
    for key, size in SIZES.items():
        with open(os.path.join(out, key + ".body"), "wb") as f:
            f.write(rng.randbytes(size))
    with open(os.path.join(out, "dtb.body"), "wb") as f:
        f.write(device_tree())


if __name__ == "__main__":
    main()
