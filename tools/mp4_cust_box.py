#!/usr/bin/env python3
"""Puts a JPEG thumbnail into an MP4 recording the way the camera stores it: a CUST box at the
end of moov/udta whose payload is two zero bytes, the JPEG's length (16 bits, little-endian),
28 zero bytes and the JPEG. The recording's moov box must be its last box, as ffmpeg writes
it by default, so no chunk offset changes.

usage: mp4_cust_box.py RECORDING JPEG OUT
"""
import struct
import sys


def boxes(data, begin, end):
    """(start, size, type) of the boxes laid end to end in data[begin:end]."""
    found = []
    while begin + 8 <= end:
        size, kind = struct.unpack(">I4s", data[begin:begin + 8])
        found.append((begin, size, kind))
        begin += size
    return found


def with_cust_box(recording, jpeg):
    """The recording (bytes) with a CUST box holding jpeg at the end of moov/udta."""
    moov_start, moov_size, kind = boxes(recording, 0, len(recording))[-1]
    if kind != b"moov" or moov_start + moov_size != len(recording):
        raise ValueError("the recording's last box is not moov")
    payload = b"\0\0" + struct.pack("<H", len(jpeg)) + b"\0" * 28 + jpeg
    cust = struct.pack(">I4s", 8 + len(payload), b"CUST") + payload
    udta = [b for b in boxes(recording, moov_start + 8, len(recording)) if b[2] == b"udta"]
    if udta:
        start, size, _ = udta[0]
        grown = struct.pack(">I4s", size + len(cust), b"udta") + \
            recording[start + 8:start + size] + cust
        moov_body = recording[moov_start + 8:start] + grown + recording[start + size:]
    else:
        moov_body = recording[moov_start + 8:] + struct.pack(">I4s", 8 + len(cust),
                                                             b"udta") + cust
    return recording[:moov_start] + struct.pack(">I4s", 8 + len(moov_body), b"moov") + moov_body


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        recording = f.read()
    with open(sys.argv[2], "rb") as f:
        jpeg = f.read()
    with open(sys.argv[3], "wb") as f:
        f.write(with_cust_box(recording, jpeg))


if __name__ == "__main__":
    main()
