#!/usr/bin/env python3
"""Builds the guest dispatch tables from the declarations in translated sources.

Translated functions declare where they enter and resume; this script turns
those declarations into the sorted tables the dispatcher searches, so no table
is ever edited by hand. Declarations (each expands to nothing in C):

  PSX_GAME_FUNCTION(func, entry, code_start, code_len)
  PSX_GAME_RESUME(func, resume_address)
  PSX_GAME_ALIAS(thunk_func, entry, owner_func)     secondary entry, owner's code range
  PSX_BIOS_FUNCTION(func, key, body_start, body_end)
  PSX_BIOS_RESUME(cont_func, key, owner_func)
  PSX_BIOS_PATCH_RANGE(start, end)

Game addresses are KSEG0 guest addresses; BIOS keys are physical.

The translated BIOS is described by list data instead (--bios-lists DIR), one
file per list, '#' starting a comment:

  routines.list       name start end        a routine with a hand-written body;
                                            its key is the name's 8 hex digits
  resumes.list        owner address kind    a resume point; kind "thunk" or
                                            "piece" (a piece names code of the
                                            owner's own, entered the same way)

  patch_ranges.list   start end             kernel RAM guest software may rewrite
  unknown_stubs.list  name                  an address without translation

  A group of routines may keep its own pair, routines_<group>.list and
  resumes_<group>.list; every routines*.list is read before any resumes*.list.

From them it writes every row, kernel body record and patch range, the
re-entry thunks and unknown-dispatch stubs (--bios-glue-out) and the frame
header the bodies include (--bios-meta-out: entry address and resume ladder
of each routine, patch-range guards). Bodies are written by hand as
PSX_ROUTINE(name); a routine without a body, or a body without a list
entry, is refused. Every instruction of a patch range is a resume point of
the routine that holds it.

The translated game is described the same way (--game-lists DIR):

  routines.list       name start end        a routine with a hand-written body;
                                            its entry is the name's 8 hex digits
  resumes.list        owner address...      resume points of the owner (a
                                            routine, or an extra entry of a
                                            shared body that takes them);
                                            "synthetic" before the addresses
                                            marks addresses the guest code
                                            does not give
  kernel_stubs.list   name vector number    a kernel-call stub: vector A0, B0
                                            or C0 with the function number,
                                            or SYSCALL with the request code
  aliases.list        body entry...         the shared body
                                            psx_alias_body_<owner's 8 hex
                                            digits> of a routine that other
                                            code enters in its middle, and
                                            those extra entries

  Each list may have group files beside it (resumes_<group>.list and so on),
  read with it, and the folders below DIR are read too: a group may keep its
  lists in its own folder (DIR/<group>/routines.list and so on).

From them it writes the game dispatch rows (an entry row per routine, a
resume row per resume point: game resume points have no entries of their
own; a row per extra entry of a shared body, over its owner's code), the
stub and entry-function bodies (--game-glue-out) and the frame header of
the bodies (--game-meta-out: prototypes, entry address and resume ladder of
each routine, the ladder of each shared body over its entries and the
resume points its entries take, or else the owner's resume points from its
first entry on, and a PSX_SYNTHETIC_<address> mark per synthetic resume
point). Shared bodies are written
by hand as PSX_ALIAS_ROUTINE(name). A body belongs to the BIOS or to the game list that names it; a
body no list names is refused.
"""
import argparse
import glob
import os
import re
import sys
import zlib

NUM = r"(0[xX][0-9A-Fa-f]+|\d+)"
ID = r"([A-Za-z_]\w*)"
DECLS = {
    "PSX_GAME_FUNCTION": re.compile(rf"\bPSX_GAME_FUNCTION\(\s*{ID}\s*,\s*{NUM}\s*,\s*{NUM}\s*,\s*{NUM}\s*\)"),
    "PSX_GAME_RESUME": re.compile(rf"\bPSX_GAME_RESUME\(\s*{ID}\s*,\s*{NUM}\s*\)"),
    "PSX_GAME_ALIAS": re.compile(rf"\bPSX_GAME_ALIAS\(\s*{ID}\s*,\s*{NUM}\s*,\s*{ID}\s*\)"),
    "PSX_BIOS_FUNCTION": re.compile(rf"\bPSX_BIOS_FUNCTION\(\s*{ID}\s*,\s*{NUM}\s*,\s*{NUM}\s*,\s*{NUM}\s*\)"),
    "PSX_BIOS_RESUME": re.compile(rf"\bPSX_BIOS_RESUME\(\s*{ID}\s*,\s*{NUM}\s*,\s*{ID}\s*\)"),
    "PSX_BIOS_PATCH_RANGE": re.compile(rf"\bPSX_BIOS_PATCH_RANGE\(\s*{NUM}\s*,\s*{NUM}\s*\)"),
}
# Lines that define the macros themselves are not declarations.
DEFINE_LINE = re.compile(r"^\s*#\s*define\b")


class TableError(Exception):
    pass


def num(text):
    return int(text, 0)


def scan(paths):
    found = {k: [] for k in DECLS}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for lineno, line in enumerate(f, 1):
                if DEFINE_LINE.match(line):
                    continue
                for kind, rx in DECLS.items():
                    for m in rx.finditer(line):
                        found[kind].append((f"{path}:{lineno}", m.groups()))
    return found


def build_game(found, text_base, text_size, image):
    funcs = {}  # name -> (entry, range index)
    ranges = []
    rows = {}  # guest address -> (resume pc, range index, fn, where)

    def add_row(addr, resume, rng, fn, where):
        if addr & 3:
            raise TableError(f"{where}: address 0x{addr:08X} is not word aligned")
        if addr in rows:
            raise TableError(f"{where}: address 0x{addr:08X} declared twice (first at {rows[addr][3]})")
        rows[addr] = (resume, rng, fn, where)

    for where, (fn, entry, start, length) in found["PSX_GAME_FUNCTION"]:
        entry, start, length = num(entry), num(start), num(length)
        if fn in funcs:
            raise TableError(f"{where}: function {fn} declared twice")
        if length == 0 or not (start <= entry < start + length):
            raise TableError(f"{where}: entry 0x{entry:08X} lies outside its code range")
        funcs[fn] = (entry, len(ranges))
        ranges.append((start, length))
        add_row(entry, 0, len(ranges) - 1, fn, where)
    for where, (thunk, entry, owner) in found["PSX_GAME_ALIAS"]:
        entry = num(entry)
        if owner not in funcs:
            raise TableError(f"{where}: alias names unknown owner {owner}")
        rng = funcs[owner][1]
        start, length = ranges[rng]
        if not (start <= entry < start + length):
            raise TableError(f"{where}: alias 0x{entry:08X} lies outside {owner}'s code range")
        add_row(entry, 0, rng, thunk, where)
    for where, (thunk, addr, owner) in found.get("PSX_GAME_ALIAS_RESUME", []):
        addr = num(addr)
        rng = funcs[owner][1]
        add_row(addr, addr, rng, thunk, where)
    for where, (fn, addr) in found["PSX_GAME_RESUME"]:
        addr = num(addr)
        if fn not in funcs:
            raise TableError(f"{where}: resume point names unknown function {fn}")
        rng = funcs[fn][1]
        start, length = ranges[rng]
        if not (start <= addr < start + length):
            raise TableError(f"{where}: resume point 0x{addr:08X} lies outside {fn}'s code range")
        add_row(addr, addr, rng, fn, where)

    ordered = sorted(rows.items())
    if ordered:
        span_lo = ordered[0][0] & 0x1FFFFFFF
        span_hi = ordered[-1][0] & 0x1FFFFFFF
        index_count = (span_hi - span_lo) // 4 + 1
        if len(ordered) > 0xFFFE:
            raise TableError("more than 65534 game rows do not fit the 16-bit index")
    else:
        span_lo, index_count = 0, 0
    index = [0] * index_count
    for i, (addr, _) in enumerate(ordered):
        index[((addr & 0x1FFFFFFF) - span_lo) // 4] = i + 1

    crcs = []
    if image is not None:
        pages = (text_size + 4095) // 4096
        for p in range(pages):
            page = image[p * 4096:(p + 1) * 4096]
            crcs.append(zlib.crc32(page) & 0xFFFFFFFF)
    return ordered, ranges, span_lo, index, crcs


def build_bios(found, kernel_lo, kernel_hi):
    owners = {}
    rows = {}

    def add_row(key, fn, body, where):
        if key in rows:
            raise TableError(f"{where}: BIOS key 0x{key:08X} declared twice (first at {rows[key][2]})")
        if key & 0xE0000000:
            raise TableError(f"{where}: BIOS key 0x{key:08X} is not physical")
        rows[key] = (fn, body, where)

    for where, (fn, key, start, end) in found["PSX_BIOS_FUNCTION"]:
        key, start, end = num(key), num(start), num(end)
        if not (start <= key < end):
            raise TableError(f"{where}: key 0x{key:08X} lies outside its body")
        owners[fn] = (start, end)
        add_row(key, fn, (start, end), where)
    for where, (fn, key, owner) in found["PSX_BIOS_RESUME"]:
        key = num(key)
        if owner not in owners:
            raise TableError(f"{where}: resume piece names unknown owner {owner}")
        body = owners[owner]
        if not (body[0] <= key < body[1]):
            raise TableError(f"{where}: key 0x{key:08X} lies outside {owner}'s body")
        add_row(key, fn, body, where)
    ordered = sorted(rows.items())
    bodies = [(k, b[0], b[1]) for k, (_, b, _) in ordered if kernel_lo <= k < kernel_hi]
    patches = sorted((num(s), num(e)) for _, (s, e) in found["PSX_BIOS_PATCH_RANGE"])
    for (s0, e0), (s1, _) in zip(patches, patches[1:]):
        if e0 > s1:
            raise TableError(f"patch ranges [0x{s0:X},0x{e0:X}) and [0x{s1:X},..) overlap")
    return ordered, bodies, patches


# Hand-written bodies of listed routines and shared bodies.
BODY = re.compile(rf"\bPSX_ROUTINE\(\s*{ID}\s*\)")
ALIAS_BODY = re.compile(rf"\bPSX_ALIAS_ROUTINE\(\s*{ID}\s*\)")
ALIAS_NAME = re.compile(r"^psx_alias_body_([0-9A-F]{8})$")
HEX8 = re.compile(r"_([0-9A-F]{8})$")
KERNEL_RESUME_DELTA = 0xBFC1DFD4  # resume word of a kernel address: its copy in the ROM image


def read_list(path, min_fields):
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, line in enumerate(f, 1):
            fields = line.split("#", 1)[0].split()
            if not fields:
                continue
            if len(fields) < min_fields:
                raise TableError(f"{path}:{lineno}: expected at least {min_fields} fields")
            rows.append((f"{path}:{lineno}", fields))
    return rows


def key_of(name, where):
    m = HEX8.search(name)
    if not m:
        raise TableError(f"{where}: {name} does not end in the 8 hex digits of its address")
    return int(m.group(1), 16)


def list_files(d, stem):
    """stem.list and every stem_<group>.list of the folder, in name order, then
    those of each folder below it (a group's own folder), folder by folder in
    name order: the order the rows are read in is the order of the tables."""
    found = sorted(glob.glob(os.path.join(d, stem + ".list")) + glob.glob(os.path.join(d, stem + "_*.list")))
    for sub in sorted(e.path for e in os.scandir(d) if e.is_dir()) if os.path.isdir(d) else []:
        found += list_files(sub, stem)
    return found


def read_routines(d, listed):
    """The lines of every routines*.list in d as (where, name, key, start,
    end): each name new to listed, its entry inside its word-aligned code
    range."""
    for where, f in (row for path in list_files(d, "routines") for row in read_list(path, 3)):
        name, start, end = f[0], num(f[1]), num(f[2])
        key = key_of(name, where)
        if name in listed:
            raise TableError(f"{where}: routine {name} listed twice")
        if not (start <= key < end) or start & 3 or end & 3:
            raise TableError(f"{where}: {name}: entry 0x{key:08X} outside its code [0x{start:X}, 0x{end:X})")
        yield where, name, key, start, end


class BiosLists:
    """The routines, resume points, patch ranges and stubs of list data."""

    def __init__(self, directory, kernel_lo, kernel_hi):
        self.kernel = (kernel_lo, kernel_hi)
        self.routines = {}  # name -> dict(key, start, end, resumes{key: (word, kind)}, where)
        self.stubs = []  # (name, key)
        self.patches = []  # (start, end)
        self.load(directory)

    def is_kernel(self, key):
        return self.kernel[0] <= key < self.kernel[1]

    def resume_word(self, key):
        return (key + KERNEL_RESUME_DELTA) & 0xFFFFFFFF if self.is_kernel(key) else key | 0xA0000000

    def guest_address(self, key):
        """The address the routine's own code uses: RAM for the kernel, KSEG1 for ROM."""
        return key if self.is_kernel(key) else key | 0xA0000000

    def load(self, d):
        for where, name, key, start, end in read_routines(d, self.routines):
            self.routines[name] = dict(key=key, start=start, end=end, resumes={}, where=where)
        for where, f in (row for path in list_files(d, "resumes") for row in read_list(path, 3)):
            owner, addr, kind = f[0], num(f[1]), f[2]
            if owner not in self.routines:
                raise TableError(f"{where}: resume point names unknown routine {owner}")
            if kind not in ("thunk", "piece"):
                raise TableError(f"{where}: kind must be thunk or piece, not {kind}")
            self.add_resume(owner, addr & 0x1FFFFFFF, kind, where)
        for where, f in read_list(os.path.join(d, "patch_ranges.list"), 2):
            start, end = num(f[0]), num(f[1])
            if len(f) != 2 or start & 3 or end & 3 or end <= start:
                raise TableError(f"{where}: a patch range is two word-aligned addresses, start < end")
            if not (self.is_kernel(start) and self.is_kernel(end - 1)):
                raise TableError(f"{where}: patch range [0x{start:X}, 0x{end:X}) is not kernel RAM")
            self.patches.append((start, end))
            for name, r in self.routines.items():
                if r["start"] <= start < r["end"]:
                    if end > r["end"]:
                        raise TableError(f"{where}: patch range runs past the end of {name}")
                    for a in range(start, end, 4):
                        if a != r["key"]:
                            self.add_resume(name, a, "thunk", where, again_ok=True)
        self.patches.sort()
        for (s0, e0), (s1, _) in zip(self.patches, self.patches[1:]):
            if e0 > s1:
                raise TableError(f"patch ranges [0x{s0:X},0x{e0:X}) and [0x{s1:X},..) overlap")
        for where, f in read_list(os.path.join(d, "unknown_stubs.list"), 1):
            key = key_of(f[0], where)
            if f[0] in self.routines:
                raise TableError(f"{where}: {f[0]} is a routine and a stub")
            self.stubs.append((f[0], key))

    def add_resume(self, owner, key, kind, where, again_ok=False):
        r = self.routines[owner]
        if not (r["start"] <= key < r["end"]) or key & 3:
            raise TableError(f"{where}: resume point 0x{key:08X} lies outside {owner}'s code")
        if key == r["key"]:
            raise TableError(f"{where}: resume point 0x{key:08X} is {owner}'s entry")
        if key in r["resumes"]:
            if again_ok:
                return
            raise TableError(f"{where}: resume point 0x{key:08X} of {owner} listed twice")
        r["resumes"][key] = (self.resume_word(key), kind)

    def cont_name(self, owner, key):
        return f"{owner}_cont_{self.resume_word(key):08X}"

    def declarations(self):
        """The same records the source declarations give: functions, resumes, patch ranges."""
        found = {"PSX_BIOS_FUNCTION": [], "PSX_BIOS_RESUME": [], "PSX_BIOS_PATCH_RANGE": []}
        for name, r in self.routines.items():
            found["PSX_BIOS_FUNCTION"].append((r["where"], (name, str(r["key"]), str(r["start"]), str(r["end"]))))
            for key in r["resumes"]:
                found["PSX_BIOS_RESUME"].append((r["where"], (self.cont_name(name, key), str(key), name)))
        for name, key in self.stubs:
            found["PSX_BIOS_FUNCTION"].append(("unknown_stubs.list", (name, str(key), str(key), str(key + 4))))
        for s, e in self.patches:
            found["PSX_BIOS_PATCH_RANGE"].append(("patch_ranges.list", (str(s), str(e))))
        return found

    def glue(self, meta_name):
        out = [
            "/* Generated by generated/gen_dispatch_tables.py from the BIOS list data.",
            " * Do not edit; change the lists instead. */",
            f'#include "{meta_name}"',
            "",
        ]
        for name, r in sorted(self.routines.items(), key=lambda kv: kv[1]["key"]):
            out.append(f"void {name}(CPUState* ctx);")
            for key, (word, _) in sorted(r["resumes"].items()):
                cont = self.cont_name(name, key)
                out.append(f"void {cont}(CPUState* ctx);")
                out.append(f"void {cont}(CPUState* ctx) {{")
                out.append(f"    ctx->pc = 0x{word:08X}u;")
                out.append(f"    {name}(ctx);")
                out.append("}")
        for name, key in self.stubs:
            out.append(f"void {name}(CPUState* ctx);")
            out.append(f"void {name}(CPUState* ctx) {{ psx_unknown_dispatch(ctx, 0x{self.resume_word(key):08X}u, 0x{key:08X}u); }}")
        return "\n".join(out) + "\n"

    def meta(self):
        out = [
            "/* Generated by generated/gen_dispatch_tables.py from the BIOS list data:",
            " * the entry address and resume ladder of every listed routine and the",
            " * patch-range guards. Included by the routine bodies through",
            " * psx_routine_frame.h. Do not edit; change the lists instead. */",
            "#pragma once",
            '#include "psx_routine_frame.h"',
            "",
        ]
        for name, r in sorted(self.routines.items(), key=lambda kv: kv[1]["key"]):
            out.append(f"#define PSX_ENTRY_{name} 0x{r['key']:08X}u")
            out.append(f"#define PSX_RESUMES_{name} {1 if r['resumes'] else 0}")
            cases = "".join(f" case 0x{word:08X}u: goto L_{self.guest_address(key):08X};"
                            for key, (word, _) in sorted(r["resumes"].items()))
            out.append(f"#define PSX_LADDER_{name}(rw) switch (rw) {{{cases} default: break; }}")
        for s, e in self.patches:
            out.append(f"/* 1 while kernel RAM [0x{s:X}, 0x{e:X}) holds the words of the image's kernel copy")
            out.append(" * (the copy of address a is at its resume word), as the dispatcher checks too. */")
            out.append(f"static inline int psx_patch_intact_{s:08X}(CPUState* ctx) {{")
            out.append(f"    return psx_patch_words_intact(ctx, 0x{s:08X}u, 0x{e:08X}u, 0x{KERNEL_RESUME_DELTA:08X}u);")
            out.append("}")
        return "\n".join(out) + "\n"


def collect_bodies(sources, rx=BODY):
    """Every PSX_ROUTINE(name) body (or other body form rx) of the sources:
    name -> where."""
    bodies = {}
    for path in sources:
        with open(path, encoding="utf-8") as f:
            for lineno, line in enumerate(f, 1):
                if DEFINE_LINE.match(line):
                    continue
                for m in rx.finditer(line):
                    name = m.group(1)
                    if name in bodies:
                        raise TableError(f"{path}:{lineno}: body of {name} written twice (first at {bodies[name]})")
                    bodies[name] = f"{path}:{lineno}"
    return bodies


def check_bodies(bodies, routine_sets):
    """Each body is listed by one of the routine sets; each listed routine has its body."""
    for name, where in sorted(bodies.items()):
        if not any(name in rs for rs in routine_sets):
            raise TableError(f"{where}: body of {name} has no entry in routines.list")
    for rs in routine_sets:
        for name, r in sorted(rs.items()):
            if name not in bodies:
                raise TableError(f"{r['where']}: routine {name} has no body (PSX_ROUTINE({name}))")


def check_alias_bodies(bodies, aliases):
    """Each shared body is listed; each listed shared body has its body."""
    for name, where in sorted(bodies.items()):
        if name not in aliases:
            raise TableError(f"{where}: shared body {name} has no entry in aliases.list")
    for name, a in sorted(aliases.items()):
        if name not in bodies:
            raise TableError(f"{a['where']}: shared body {name} has no body (PSX_ALIAS_ROUTINE({name}))")


class GameLists:
    """The routines, resume points and kernel-call stubs of the game's list data."""

    VECTORS = {"A0": 0xA0, "B0": 0xB0, "C0": 0xC0}

    def __init__(self, directory, text_base, text_size):
        self.text = (text_base, text_base + text_size)
        self.routines = {}  # name -> dict(key, start, end, resumes[set], where)
        self.stubs = []  # (name, entry, vector or None, number, where)
        self.aliases = {}  # body -> dict(owner, entries[set], resumes[set], where)
        self.entry_owner = {}  # extra entry's function name -> its shared body
        self.resume_owner = {}  # resume address -> the routine or entry that takes it
        self.synthetic = set()  # resume addresses the guest code does not give
        self.load(directory)

    def in_text(self, a, end=False):
        lo, hi = self.text
        return lo <= a <= hi if end else lo <= a < hi

    def load(self, d):
        for where, name, key, start, end in read_routines(d, self.routines):
            if not (self.in_text(start) and self.in_text(end, True)):
                raise TableError(f"{where}: {name}: code [0x{start:X}, 0x{end:X}) lies outside the game text")
            self.routines[name] = dict(key=key, start=start, end=end, resumes=set(), where=where)
        resume_rows = [row for path in list_files(d, "resumes") for row in read_list(path, 2)]
        for where, f in (row for path in list_files(d, "kernel_stubs") for row in read_list(path, 3)):
            name, kind, number = f[0], f[1], num(f[2])
            key = key_of(name, where)
            if name in self.routines or any(s[0] == name for s in self.stubs):
                raise TableError(f"{where}: {name} listed twice")
            if kind != "SYSCALL" and kind not in self.VECTORS:
                raise TableError(f"{where}: vector must be A0, B0, C0 or SYSCALL, not {kind}")
            if key & 3 or not self.in_text(key):
                raise TableError(f"{where}: stub {name} lies outside the game text")
            self.stubs.append((name, key, self.VECTORS.get(kind), number, where))
        for where, f in (row for path in list_files(d, "aliases") for row in read_list(path, 2)):
            self.add_alias(f[0], f[1:], where)
        for where, f in resume_rows:
            self.add_resumes(f[0], f[1:], where)

    def add_resumes(self, owner, fields, where):
        """Resume points of a routine, or of an extra entry of a shared body
        (a row that enters the body there); "synthetic" before the addresses
        marks addresses the guest code does not give."""
        synthetic = bool(fields) and fields[0] == "synthetic"
        if synthetic:
            fields = fields[1:]
        if not fields:
            raise TableError(f"{where}: no resume address")
        body = self.entry_owner.get(owner)
        if owner in self.routines:
            r, into = self.routines[owner], self.routines[owner]["resumes"]
        elif body:
            r, into = self.routines[self.aliases[body]["owner"]], self.aliases[body]["resumes"]
        else:
            raise TableError(f"{where}: resume point names unknown routine {owner}")
        for text in fields:
            a = num(text)
            if not (r["start"] <= a < r["end"]) or a & 3:
                raise TableError(f"{where}: resume point 0x{a:08X} lies outside {owner}'s code")
            if a == r["key"]:
                raise TableError(f"{where}: resume point 0x{a:08X} is {owner}'s entry")
            if self.entry_name(a) in self.entry_owner:
                raise TableError(f"{where}: entry 0x{a:08X} is also listed as one of its resume points")
            if a in self.resume_owner:
                raise TableError(f"{where}: resume point 0x{a:08X} listed twice")
            self.resume_owner[a] = owner
            into.add(a)
            if synthetic:
                self.synthetic.add(a)

    def entry_name(self, a):
        return f"func_{a:08X}"

    def add_alias(self, body, entries, where):
        m = ALIAS_NAME.match(body)
        if not m:
            raise TableError(f"{where}: {body} is not psx_alias_body_ and the owner's 8 hex digits")
        owner = "func_" + m.group(1)
        if owner not in self.routines:
            raise TableError(f"{where}: shared body {body} names unknown routine {owner}")
        r = self.routines[owner]
        a = self.aliases.setdefault(body, dict(owner=owner, entries=set(), resumes=set(), where=where))
        taken = set(self.routines) | {s[0] for s in self.stubs}
        for other in self.aliases.values():
            taken |= {self.entry_name(e) for e in other["entries"]}
        for text in entries:
            e = num(text)
            if not (r["start"] <= e < r["end"]) or e & 3:
                raise TableError(f"{where}: entry 0x{e:08X} lies outside {owner}'s code")
            if e == r["key"]:
                raise TableError(f"{where}: entry 0x{e:08X} is {owner}'s entry")
            if self.entry_name(e) in taken:
                raise TableError(f"{where}: entry 0x{e:08X} listed twice or named by another list")
            a["entries"].add(e)
            taken.add(self.entry_name(e))
            self.entry_owner[self.entry_name(e)] = body

    def alias_ladder(self, a):
        """The shared body's entries and the resume points its entries take;
        a body whose entries take none takes its owner's resume points from
        its first entry on (the owner hands them over)."""
        if a["resumes"]:
            return sorted(a["entries"] | a["resumes"])
        first = min(a["entries"])
        return sorted(a["entries"] | {x for x in self.routines[a["owner"]]["resumes"] if x >= first})

    def declarations(self):
        """The records the source declarations give: functions and resume points."""
        found = {"PSX_GAME_FUNCTION": [], "PSX_GAME_RESUME": []}
        for name, r in self.routines.items():
            found["PSX_GAME_FUNCTION"].append(
                (r["where"], (name, str(r["key"]), str(r["start"]), str(r["end"] - r["start"]))))
            for a in sorted(r["resumes"]):
                found["PSX_GAME_RESUME"].append((r["where"], (name, str(a))))
        for name, key, _, _, where in self.stubs:
            found["PSX_GAME_FUNCTION"].append((where, (name, str(key), str(key), "16")))
        found["PSX_GAME_ALIAS"] = []
        found["PSX_GAME_ALIAS_RESUME"] = []
        for body, a in sorted(self.aliases.items()):
            for e in sorted(a["entries"]):
                found["PSX_GAME_ALIAS"].append((a["where"], (self.entry_name(e), str(e), a["owner"])))
            for x in sorted(a["resumes"]):
                found["PSX_GAME_ALIAS_RESUME"].append((a["where"], (self.resume_owner[x], str(x), a["owner"])))
        return found

    def glue(self, meta_name):
        out = [
            "/* Generated by generated/gen_dispatch_tables.py from the game list data.",
            " * Do not edit; change the lists instead. */",
            f'#include "{meta_name}"',
            "",
        ]
        for name, key, vector, number, _ in sorted(self.stubs, key=lambda s: s[1]):
            if vector is None:
                out.append(f"PSX_GAME_SYSCALL_STUB({name}, 0x{key:08X}u, {number}u)")
            else:
                out.append(f"PSX_GAME_VECTOR_STUB({name}, 0x{key:08X}u, 0x{vector:02X}u, 0x{number:02X}u)")
        for body, a in sorted(self.aliases.items()):
            for e in sorted(a["entries"]):
                out.append(f"PSX_GAME_ALIAS_ENTRY({self.entry_name(e)}, 0x{e:08X}u, {body})")
        return "\n".join(out) + "\n"

    def meta(self):
        out = [
            "/* Generated by generated/gen_dispatch_tables.py from the game list data:",
            " * the prototypes of every listed routine and stub, and the entry address",
            " * and resume ladder of every routine. Included by the routine bodies.",
            " * Do not edit; change the lists instead. */",
            "#pragma once",
            '#include "psx_routine_frame.h"',
            "",
        ]
        entries = [(e, self.entry_name(e)) for a in self.aliases.values() for e in a["entries"]]
        names = sorted([(r["key"], n) for n, r in self.routines.items()] + [(s[1], s[0]) for s in self.stubs] +
                       entries)
        out += [f"void {n}(CPUState* ctx);" for _, n in names]
        out += [f"void {body}(CPUState* ctx, uint32_t entry);" for body in sorted(self.aliases)]
        out.append("")
        for name, r in sorted(self.routines.items(), key=lambda kv: kv[1]["key"]):
            out.append(f"#define PSX_ENTRY_{name} 0x{r['key']:08X}u")
            out.append(f"#define PSX_RESUMES_{name} {1 if r['resumes'] else 0}")
            cases = "".join(f" case 0x{a:08X}u: goto L_{a:08X};" for a in sorted(r["resumes"]))
            out.append(f"#define PSX_LADDER_{name}(rw) switch (rw) {{{cases} default: break; }}")
        for name, key, _, _, _ in sorted(self.stubs, key=lambda s: s[1]):
            out.append(f"#define PSX_ENTRY_{name} 0x{key:08X}u")
        for body, a in sorted(self.aliases.items()):
            cases = "".join(f" case 0x{x:08X}u: goto L_{x:08X};" for x in self.alias_ladder(a))
            out.append(f"#define PSX_ALIAS_LADDER_{body}(e) switch (e) {{{cases} default: break; }}")
        for x in sorted(self.synthetic):
            out.append(f"#define PSX_SYNTHETIC_{x:08X} 1")
        return "\n".join(out) + "\n"


def c_array(ctype, name, values, fmt, per_line=8, static=False):
    out = []
    storage = "static " if static else ""
    if not values:
        out.append(f"{storage}const {ctype} {name}[1] = {{0}};")
        return out
    out.append(f"{storage}const {ctype} {name}[{len(values)}] = {{")
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt(v) for v in values[i:i + per_line]) + ",")
    out.append("};")
    return out


def emit(args, game, bios):
    rows, ranges, span_lo, index, crcs = game
    brows, bodies, patches = bios
    g, b = args.game_prefix, args.bios_prefix
    out = [
        "/* Generated by generated/gen_dispatch_tables.py from the declarations in",
        " * the translated sources. Do not edit; change the declarations instead. */",
        '#include "runtime/dispatch/dispatch_tables.h"',
        "",
    ]
    fns = sorted({fn for _, (_, _, fn, _) in rows} | {fn for _, (fn, _, _) in brows})
    out += [f"void {fn}(CPUState* ctx);" for fn in fns]
    out.append("")
    out.append(f"const PsxGameDispatchEntry {g}_dispatch[{max(len(rows), 1)}] = {{")
    if not rows:
        out.append("    {0, 0, 0, 0, 0},")
    for addr, (resume, rng, fn, _) in rows:
        out.append(f"    {{0x{addr:08X}u, 0x{resume:08X}u, {rng}u, 1u, {fn}}},")
    out.append("};")
    out += c_array("uint16_t", f"{g}_dispatch_index", index, str, 24)
    out.append(f"const PsxCodeRange {g}_code_ranges[{max(len(ranges), 1)}] = {{")
    if not ranges:
        out.append("    {0, 0},")
    for start, length in ranges:
        out.append(f"    {{0x{start:08X}u, 0x{length:X}u}},")
    out.append("};")
    out += c_array("uint32_t", f"{g}_source_page_crc32", crcs, lambda v: f"0x{v:08X}u")
    text_lo = args.text_base & 0x1FFFFFFF
    out += [
        f"const PsxGameTables {g}_tables = {{",
        f"    {g}_dispatch, {len(rows)}u,",
        f"    {g}_dispatch_index, 0x{span_lo:08X}u, {len(index)}u,",
        f"    {g}_code_ranges, {len(ranges)}u,",
        f"    {g}_source_page_crc32, {len(crcs)}u, 0x{text_lo:08X}u, 0x{len(crcs) * 4096:X}u,",
        f"    0x{text_lo:08X}u, 0x{text_lo + args.text_size:08X}u,",
        "};",
        "",
        f"const PsxBiosDispatchEntry {b}_dispatch_table[{max(len(brows), 1)}] = {{",
    ]
    if not brows:
        out.append("    {0, 0, 0},")
    for key, (fn, _, _) in brows:
        out.append(f"    {{0x{key:08X}u, 0u, {fn}}},")
    out.append("};")
    out.append(f"const uint32_t {b}_dispatch_count = {len(brows)}u;")
    out.append(f"const PsxKernelBody {b}_kernel_bodies[{max(len(bodies), 1)}] = {{")
    if not bodies:
        out.append("    {0, 0, 0},")
    for key, s, e in bodies:
        out.append(f"    {{0x{key:08X}u, 0x{s:08X}u, 0x{e:08X}u}},")
    out.append("};")
    out.append(f"const uint32_t {b}_kernel_body_count = {len(bodies)}u;")
    out.append(f"const PsxKernelPatchRange {b}_kernel_patch_ranges[{max(len(patches), 1)}] = {{")
    if not patches:
        out.append("    {0, 0},")
    for s, e in patches:
        out.append(f"    {{0x{s:08X}u, 0x{e:08X}u}},")
    out.append("};")
    out.append(f"const uint32_t {b}_kernel_patch_range_count = {len(patches)}u;")
    out += [
        f"const PsxBiosTables {b}_tables = {{",
        f"    {b}_dispatch_table, {len(brows)}u,",
        f"    {b}_kernel_bodies, {len(bodies)}u,",
        f"    {b}_kernel_patch_ranges, {len(patches)}u,",
        "};",
    ]
    return "\n".join(out) + "\n"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--game-prefix", default="k_psx_game")
    ap.add_argument("--bios-prefix", default="Zovirarodu_psx_bios")
    ap.add_argument("--text-base", type=lambda s: int(s, 0), default=0x80010000)
    ap.add_argument("--text-size", type=lambda s: int(s, 0), default=0x8E000)
    ap.add_argument("--kernel-window", nargs=2, type=lambda s: int(s, 0), default=[0x500, 0x4BA0])
    ap.add_argument("--source-image", help="text image the game code was translated from")
    ap.add_argument("--bios-lists", help="folder of the BIOS list data")
    ap.add_argument("--bios-glue-out", help="generated thunks and stubs (with --bios-lists)")
    ap.add_argument("--bios-meta-out", help="generated frame header of the bodies (with --bios-lists)")
    ap.add_argument("--game-lists", help="folder of the game list data")
    ap.add_argument("--game-glue-out", help="generated stub bodies (with --game-lists)")
    ap.add_argument("--game-meta-out", help="generated frame header of the bodies (with --game-lists)")
    ap.add_argument("sources", nargs="*")
    args = ap.parse_args(argv)
    image = None
    if args.source_image:
        with open(args.source_image, "rb") as f:
            image = f.read()
        if len(image) < args.text_size:
            print(f"error: {args.source_image} is shorter than the text size", file=sys.stderr)
            return 1
    outputs = []
    try:
        found = scan(args.sources)
        routine_sets = []
        if args.bios_lists:
            if not (args.bios_glue_out and args.bios_meta_out):
                raise TableError("--bios-lists needs --bios-glue-out and --bios-meta-out")
            lists = BiosLists(args.bios_lists, *args.kernel_window)
            routine_sets.append(lists.routines)
            for kind, records in lists.declarations().items():
                found[kind] += records
            outputs.append((args.bios_meta_out, lists.meta()))
            outputs.append((args.bios_glue_out, lists.glue(os.path.basename(args.bios_meta_out))))
        if args.game_lists:
            if not (args.game_glue_out and args.game_meta_out):
                raise TableError("--game-lists needs --game-glue-out and --game-meta-out")
            game = GameLists(args.game_lists, args.text_base, args.text_size)
            if routine_sets and set(game.routines) & set(routine_sets[0]):
                raise TableError(f"{sorted(set(game.routines) & set(routine_sets[0]))[0]} is listed as BIOS and game routine")
            routine_sets.append(game.routines)
            for kind, records in game.declarations().items():
                found.setdefault(kind, []).extend(records)
            outputs.append((args.game_meta_out, game.meta()))
            outputs.append((args.game_glue_out, game.glue(os.path.basename(args.game_meta_out))))
        if routine_sets:
            check_bodies(collect_bodies(args.sources), routine_sets)
        if args.game_lists:
            check_alias_bodies(collect_bodies(args.sources, ALIAS_BODY), game.aliases)
        outputs.append((args.out, emit(args, build_game(found, args.text_base, args.text_size, image),
                                       build_bios(found, *args.kernel_window))))
    except (TableError, OSError) as e:
        print(f"error: {e}", file=sys.stderr)
        return 1
    for path, text in outputs:
        tmp = path + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
