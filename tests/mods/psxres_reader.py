#!/usr/bin/env python3
"""An independent reader of resident pack cache files ("PSXRES01").

Usage: psxres_reader.py PACK FILES DERIVED BLOBS DATA_SIZE FIRST_LBA
Checks the layout, the index digest and every blob digest, then compares
the counts, the data-area size and the first file's sector with the
expected values. Exits 0 only when everything agrees.
"""
import hashlib
import struct
import sys


def main(argv):
    path = argv[1]
    want = [int(v) for v in argv[2:7]]
    with open(path, "rb") as f:
        raw = f.read()
    if len(raw) < 64 or raw[:8] != b"PSXRES01":
        return "bad magic"
    version, files, derived, blobs = struct.unpack_from("<4I", raw, 8)
    (data_size,) = struct.unpack_from("<Q", raw, 56)
    records = 20 * files + 28 * derived + 48 * blobs
    if version != 1 or len(raw) != 96 + records + data_size:
        return "bad size"
    if hashlib.sha256(raw[: 64 + records]).digest() != raw[64 + records : 96 + records]:
        return "bad index digest"
    data = raw[96 + records :]
    at = 64
    file_recs = [struct.unpack_from("<5I", raw, at + 20 * i) for i in range(files)]
    at += 20 * files + 28 * derived
    end = 0
    for i in range(blobs):
        offset, size, zero = struct.unpack_from("<QII", raw, at + 48 * i)
        digest = raw[at + 48 * i + 16 : at + 48 * i + 48]
        if zero != 0 or offset % 16 or offset < end or offset + size > data_size:
            return "bad blob record %d" % i
        if hashlib.sha256(data[offset : offset + size]).digest() != digest:
            return "bad blob digest %d" % i
        if any(data[end:offset]):
            return "gap not zero before blob %d" % i
        end = offset + size
    for lba, size, stored, stock, blob in file_recs:
        if blob >= blobs or stored % 2048 or size > stored or stock > 1:
            return "bad file record"
    got = [files, derived, blobs, data_size, file_recs[0][0] if files else 0]
    if got != want:
        return "expected %s, read %s" % (want, got)
    return None


if __name__ == "__main__":
    problem = main(sys.argv)
    if problem:
        print(problem, file=sys.stderr)
        sys.exit(1)
