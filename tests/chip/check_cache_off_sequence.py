#!/usr/bin/env python3
"""Reads the chip image's machine code: between the last data-cache clean of the whole-cache
flush and the write of the system control register that may switch the cache off, nothing is
stored to memory (a store there leaves a dirty line in a cache that is then off).

usage: check_cache_off_sequence.py OBJDUMP ELF
"""
import re
import subprocess
import sys

FLUSH = "VantaRTSL_CacheFlushEntireDataCache"
FLUSH_THEN_SET = "VantaRTSL_CacheFlushEntireDataCacheAndSetSysCtrl"
STORE = re.compile(r"^(st[a-z0-9]*|dc\s+zva)\b")


def functions(objdump, elf):
    """Instructions of every function: name -> [(mnemonic and operands)]."""
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", elf], check=True, capture_output=True,
                         text=True).stdout
    funcs, current = {}, None
    for line in out.splitlines():
        head = re.match(r"^[0-9a-f]+ <([^>]+)>:$", line)
        if head:
            current = funcs.setdefault(head.group(1), [])
            continue
        body = re.match(r"^\s+[0-9a-f]+:\s+(.*)$", line)
        if body and current is not None:
            current.append(body.group(1).strip())
    return funcs


def stores(instructions):
    return [i for i in instructions if STORE.match(i)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    funcs = functions(sys.argv[1], sys.argv[2])
    problems = []
    flush = funcs.get(FLUSH)
    both = funcs.get(FLUSH_THEN_SET)
    if flush is None or both is None:
        sys.exit("the image has no %s or no %s" % (FLUSH, FLUSH_THEN_SET))

    last_clean = max(i for i, ins in enumerate(flush) if ins.startswith("dc"))
    problems += ["%s stores after its last clean: %s" % (FLUSH, s) for s in stores(flush[last_clean:])]

    call = [i for i, ins in enumerate(both) if ins.startswith("bl") and "<%s>" % FLUSH in ins]
    writes = [i for i, ins in enumerate(both) if re.match(r"msr\s+sctlr_el[123],", ins)]
    if len(call) != 1 or len(writes) != 3:
        problems.append("%s does not call the flush once and write SCTLR_EL1..3 itself" % FLUSH_THEN_SET)
    else:
        tail = both[call[0] + 1:max(writes)]
        problems += ["%s stores after the flush: %s" % (FLUSH_THEN_SET, s) for s in stores(tail)]
        problems += ["%s calls out after the flush: %s" % (FLUSH_THEN_SET, s)
                     for s in tail if re.match(r"^(bl|blr|br)\b", s)]
    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    main()
