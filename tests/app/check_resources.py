#!/usr/bin/env python3
# Checks Tavik_Recovery.exe from the outside: its PE header and every resource it carries.
# Reads PE files and .res files with the standard library only.
"""Usage: check_resources.py --exe EXE --arch x86|x64 --source-dir DIR [--compare-exe OTHER.exe]
       check_resources.py --imports-only --exe EXE --arch x86|x64

Checks the header (PE32 i386 or PE32+ x86-64, GUI subsystem), the imports (the system's known
DLLs only, IsWow64Process, WinExec and CreateProcessA not among them) and the resources against their tables. With
--compare-exe, also checks that the resources are byte for byte those of the other build; a
missing OTHER.exe is a failure, since nothing else is an independent reference. With
--imports-only, checks only the machine and the imports, of any of the shipped programs."""

import argparse
import ast
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 5, 6, 14, 16, 24
LANG_EN_US, LANG_KOREAN = 1033, 1042

failures = []

# What Windows lists under Session Manager\KnownDLLs (with ntdll, always loaded): libraries it
# loads from System32 alone, whatever folder the program is in.
KNOWN_DLLS = {"advapi32.dll", "comdlg32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll",
              "msvcrt.dll", "ntdll.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll",
              "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
              "ws2_32.dll"}


def check(condition, message):
    if not condition:
        failures.append(message)


# --- reading ----------------------------------------------------------------------------------

def read_pe(path):
    """(machine, optional-header magic, subsystem, {dll: {function}}, {(type, name, lang): data})."""
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path}: not a PE file")
    machine, sections, _, _, _, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    dirs = opt + (96 if magic == 0x10B else 112)
    import_rva, import_size = struct.unpack_from("<II", data, dirs + 1 * 8)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, dirs + 2 * 8)
    table = opt + opt_size
    spans = []
    for i in range(sections):
        _, vsize, va, raw_size, raw_ptr = struct.unpack_from("<8sIIII", data, table + 40 * i)
        spans.append((va, max(vsize, raw_size), raw_ptr))

    def offset(rva):
        for va, size, raw in spans:
            if va <= rva < va + size:
                return rva - va + raw
        sys.exit(f"{path}: RVA {rva:#x} outside every section")

    def text(rva):
        at = offset(rva)
        return data[at:data.index(b"\0", at)].decode("ascii")

    imports = {}
    at = offset(import_rva) if import_size else None
    while at is not None and struct.unpack_from("<I", data, at + 12)[0]:
        lookup, _, _, name_rva, first = struct.unpack_from("<IIIII", data, at)
        thunk, width = offset(lookup or first), 8 if magic == 0x20B else 4
        names = imports.setdefault(text(name_rva).lower(), set())
        while entry := int.from_bytes(data[thunk:thunk + width], "little"):
            if not entry >> (width * 8 - 1):
                names.add(text(entry + 2))
            thunk += width
        at += 20

    base = offset(rsrc_rva) if rsrc_size else None
    resources = {}

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, directory + 12)
        for i in range(named + ids):
            key, target = struct.unpack_from("<II", data, directory + 16 + 8 * i)
            if key & 0x80000000:
                at = base + (key & 0x7FFFFFFF)
                length = struct.unpack_from("<H", data, at)[0]
                key = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            yield key, target

    if base is not None:
        for rtype, t in entries(base):
            for name, n in entries(base + (t & 0x7FFFFFFF)):
                for lang, leaf in entries(base + (n & 0x7FFFFFFF)):
                    rva, size = struct.unpack_from("<II", data, base + leaf)
                    resources[(rtype, name, lang)] = data[offset(rva):offset(rva) + size]
    return machine, magic, subsystem, imports, resources


def utf16z(data, pos):
    """A zero-terminated UTF-16 text, or an ordinal (0xFFFF, id); with the position after it."""
    if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
    end = pos
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[pos:end].decode("utf-16-le"), end + 2


# --- expectations -----------------------------------------------------------------------------

def string_table_source(source_dir):
    """{id: text} from ui/string_table.def, C escapes decoded."""
    text = open(os.path.join(source_dir, "ui/string_table.def"), encoding="ascii").read()
    # What the resource compiler does not see is no resource.
    text = re.sub(r"#ifndef RC_INVOKED\n.*?#endif\n", "", text, flags=re.S)
    table = {}
    for match in re.finditer(r'STRING_ENTRY\((\d+),\s*\w+,\s*("(?:[^"\\]|\\.)*")\)', text):
        table[int(match.group(1))] = ast.literal_eval(match.group(2))
    return table


def check_dialog(resources):
    data = resources.get((RT_DIALOG, 102, LANG_EN_US))
    check(data is not None, "dialog 102 (language 1033) is missing")
    if data is None:
        return
    ver, sig, help_id, ex_style, style, count, x, y, cx, cy = struct.unpack_from(
        "<HHIIIHhhhh", data, 0)
    check((ver, sig, help_id) == (1, 0xFFFF, 0), "dialog is not an extended template")
    check(ex_style == 0x00040000, f"dialog extended style {ex_style:#x}")
    check(style == 0x90C000C8, f"dialog style {style:#x}")
    check((x, y, cx, cy) == (0, 0, 498, 238), f"dialog rectangle {(x, y, cx, cy)}")
    menu, pos = utf16z(data, 26)
    cls, pos = utf16z(data, pos)
    title, pos = utf16z(data, pos)
    check(menu == "" and cls == "", "dialog has a menu or a class of its own")
    check(title == "Tavik QN Recovery Tool", f"dialog caption {title!r}")
    points, weight, italic, charset = struct.unpack_from("<HHBB", data, pos)
    face, pos = utf16z(data, pos + 6)
    check((points, weight, italic, charset, face) == (8, 0, 0, 1, "MS Shell Dlg"),
          f"dialog font {(points, weight, italic, charset, face)}")
    expected = [
        (1000, 0x81, "", 0x50210804, (7, 7, 484, 150)),
        (1, 0x80, "Start", 0x50010001, (7, 161, 198, 70)),
        (1001, 0x80, "Install\nDriver", 0x50012000, (205, 161, 110, 70)),
        (2, 0x80, "Exit", 0x50010000, (315, 161, 176, 70)),
    ]
    check(count == len(expected), f"dialog has {count} controls")
    for want in expected[:count]:
        pos = (pos + 3) & ~3
        help_id, ex_style, style, x, y, cx, cy, cid = struct.unpack_from("<IIIhhhhI", data, pos)
        cls, pos = utf16z(data, pos + 24)
        text, pos = utf16z(data, pos)
        extra = struct.unpack_from("<H", data, pos)[0]
        pos += 2 + extra
        got = (cid, cls, text, style, (x, y, cx, cy))
        check(got == want and ex_style == 0 and help_id == 0, f"control {got} != {want}")


def check_strings(resources, source_dir):
    blocks = {k: v for k, v in resources.items() if k[0] == RT_STRING}
    check(all(k[2] == LANG_KOREAN for k in blocks), "string table not tagged 1042")
    found = {}
    for (_, block, _), data in blocks.items():
        pos = 0
        for i in range(16):
            length = struct.unpack_from("<H", data, pos)[0]
            if length:
                found[(block - 1) * 16 + i] = data[pos + 2:pos + 2 + 2 * length].decode("utf-16-le")
            pos += 2 + 2 * length
    expected = string_table_source(source_dir)
    check(sorted(expected) == list(range(129, 150)), "string_table.def is not ids 129 to 149")
    check(found == expected, f"string table differs: {sorted(set(found.items()) ^ set(expected.items()))}")


def check_icon(resources, source_dir):
    group = resources.get((RT_GROUP_ICON, 128, LANG_KOREAN))
    check(group is not None, "icon group 128 (language 1042) is missing")
    if group is None:
        return
    ico = open(os.path.join(source_dir, "ui/recovery.ico"), "rb").read()
    _, _, count = struct.unpack_from("<HHH", group, 0)
    check(count == 9, f"icon has {count} images")
    shapes = set()
    for i in range(count):
        w, h, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        image = resources.get((RT_ICON, icon_id, LANG_KOREAN), b"")
        _, _, _, _, _, _, file_size, file_offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        check(image == ico[file_offset:file_offset + file_size], f"icon image {i} differs from ui/recovery.ico")
        header = struct.unpack_from("<IiiHHI", image, 0) if len(image) >= 20 else (0,) * 6
        check(header == (40, w, 2 * h, 1, bits, 0), f"icon image {i} is not an uncompressed DIB with a mask")
        check(planes == 1 and size == len(image), f"icon image {i} directory entry")
        shapes.add((w, bits))
    check(shapes == {(s, b) for s in (48, 32, 16) for b in (4, 8, 24)}, f"icon images {sorted(shapes)}")


def check_version(resources):
    data = resources.get((RT_VERSION, 1, LANG_EN_US))
    check(data is not None, "version resource 1 (language 1033) is missing")
    if data is None:
        return

    def block(pos):
        """(key, value bytes, children end, next pos) of one version block."""
        length, value_length, kind = struct.unpack_from("<HHH", data, pos)
        key, after = utf16z(data, pos + 6)
        value_at = (after + 3) & ~3
        value_size = value_length * 2 if kind == 1 else value_length
        return key, data[value_at:value_at + value_size], (value_at + value_size + 3) & ~3, pos + length

    def children(start, end):
        pos = start
        while pos < end:
            key, value, inner, nxt = block(pos)
            yield key, value, inner, nxt
            pos = (nxt + 3) & ~3

    key, fixed, inner, end = block(0)
    check(key == "VS_VERSION_INFO", "version root key")
    f = struct.unpack_from("<13I", fixed, 0)
    check(f[0] == 0xFEEF04BD, "fixed file info signature")
    check(f[2:] == (0x10000, 1, 0x10000, 1, 0x3F, 0, 4, 1, 0, 0, 0), f"fixed file info {f[2:]}")
    strings, translation = {}, None
    for key, _, child_start, child_end in children(inner, end):
        for sub, value, grand_start, grand_end in children(child_start, child_end):
            if key == "StringFileInfo":
                check(sub == "040904e4", f"string block {sub}")
                for name, text, _, _ in children(grand_start, grand_end):
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
            elif key == "VarFileInfo" and sub == "Translation":
                translation = struct.unpack_from("<HH", value, 0)
    check(strings == {
        "CompanyName": "Tavik Recovery developers",
        "FileDescription": "Tavik Recovery Program",
        "FileVersion": "1.0.0.1",
        "InternalName": "Tavik_Recovery.exe",
        "LegalCopyright": "Copyright (C) 2026 Tavik Recovery developers",
        "OriginalFilename": "Tavik_Recovery.exe",
        "ProductName": "Tavik Recovery Tool",
        "ProductVersion": "1.0.0.1",
    }, f"version strings {strings}")
    check(translation == (0x0409, 0x04E4), f"version translation {translation}")


def check_manifest(resources, source_dir):
    data = resources.get((RT_MANIFEST, 1, LANG_EN_US))
    check(data is not None, "manifest 1 (language 1033) is missing")
    if data is None:
        return
    check(data == open(os.path.join(source_dir, "app/Tavik_Recovery.manifest"), "rb").read(),
          "manifest differs from app/Tavik_Recovery.manifest")
    root = ET.fromstring(data)
    check(root.get("manifestVersion") == "1.0", "manifest version")
    level = root.find(".//{*}requestedExecutionLevel")
    check(level is not None and level.get("level") == "requireAdministrator"
          and level.get("uiAccess") == "false", "manifest does not require administrator rights")
    check(root.find(".//{*}dependency") is None, "manifest declares a dependency")


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--arch", choices=("x86", "x64"), required=True)
    parser.add_argument("--source-dir")
    parser.add_argument("--compare-exe")
    parser.add_argument("--imports-only", action="store_true")
    args = parser.parse_args()
    if not args.imports_only and not args.source_dir:
        parser.error("--source-dir is required")

    machine, magic, subsystem, imports, resources = read_pe(args.exe)
    want_machine, want_magic = {"x86": (0x14C, 0x10B), "x64": (0x8664, 0x20B)}[args.arch]
    check(machine == want_machine, f"machine {machine:#x}, expected {want_machine:#x}")
    check(magic == want_magic, f"optional header magic {magic:#x}, expected {want_magic:#x}")
    # The runtime is linked in, and the program runs elevated from a folder its user can write
    # to: it imports only the system's known DLLs, which Windows never looks for beside it
    # (advapi32: the stack protector's random guard value). winmm, bcrypt and comctl32 are
    # loaded from System32 at run time.
    check(set(imports) <= KNOWN_DLLS, f"imports other libraries: {sorted(set(imports) - KNOWN_DLLS)}")
    check(bool(imports), "imports nothing: not a program of ours")
    if args.imports_only:
        return report(args.exe)
    check(subsystem == 2, f"subsystem {subsystem}, expected 2 (GUI)")
    # Looked up by name at run time, so that systems without it still start the program.
    check(all("IsWow64Process" not in names for names in imports.values()),
          "IsWow64Process is imported")
    # Both let the system search for the program to start; children are started by full path.
    for start in ("WinExec", "CreateProcessA"):
        check(start not in imports.get("kernel32.dll", set()), f"{start} is imported")
    kinds = {k[0] for k in resources}
    check(kinds == {RT_ICON, RT_GROUP_ICON, RT_DIALOG, RT_STRING, RT_VERSION, RT_MANIFEST},
          f"resource types {sorted(kinds, key=str)}")
    check_dialog(resources)
    check_strings(resources, args.source_dir)
    check_icon(resources, args.source_dir)
    check_version(resources)
    check_manifest(resources, args.source_dir)

    if args.compare_exe and not os.path.exists(args.compare_exe):
        check(False, f"the exe to compare resources with is missing: {args.compare_exe}")
    elif args.compare_exe:
        print(f"comparing resources with {args.compare_exe}")
        other = read_pe(args.compare_exe)[4]
        check(set(resources) == set(other), f"resource sets differ: {sorted(set(resources) ^ set(other), key=str)}")
        for key in sorted(set(resources) & set(other), key=str):
            check(resources[key] == other[key], f"resource {key} differs")

    return report(args.exe)


def report(exe):
    for message in failures:
        print("FAIL:", message)
    print(f"{exe}: {'failed' if failures else 'all checks passed'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
